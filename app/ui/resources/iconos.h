#pragma once

#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QString>
#include <array>
#include <optional>
#include <string_view>

namespace varnel {

inline constexpr const char* FAMILIA_ICONOS = "Material Symbols Outlined";

struct CodigoIcono {
    std::string_view nombre;
    char32_t codigo;
};

// Every icon name the screens use, with its glyph in the icon font.
inline constexpr std::array<CodigoIcono, 28> ICON_CODEPOINTS{{
    {"login", 0xEA77},        {"light_mode", 0xE518},      {"save", 0xE161},
    {"settings", 0xE8B8},     {"add", 0xE145},             {"wifi", 0xE63E},
    {"print", 0xE8AD},        {"edit", 0xF097},            {"play_arrow", 0xE037},
    {"close", 0xE5CD},        {"restaurant", 0xE56C},      {"payments", 0xEF63},
    {"history", 0xE8B3},      {"credit_card", 0xE8A1},     {"search", 0xEF7A},
    {"account_balance", 0xE84F}, {"point_of_sale", 0xF17E}, {"badge", 0xEA67},
    {"inventory_2", 0xE1A1},  {"help", 0xE8FD},            {"person_search", 0xF106},
    {"notifications", 0xE7F5}, {"dark_mode", 0xE51C},      {"person", 0xF0D3},
    {"keyboard_command_key", 0xEAE7}, {"delete", 0xE872},  {"qr_code_2", 0xE00A},
    {"receipt_long", 0xEF6E},
}};

std::optional<char32_t> codigo_icono(std::string_view nombre);

// The glyph of an icon as text (empty for an unknown name).
QString glifo_icono(std::string_view nombre);

// A label showing the glyph centred in the icon font at `tamano` pixels; object name
// "MaterialIcon" (its colour comes from the style sheet).
QLabel* icon_label(std::string_view nombre, int tamano = 20, QWidget* parent = nullptr);

// A transparent square picture of `tamano` pixels with the glyph centred and antialiased.
QPixmap icon_pixmap(std::string_view nombre, int tamano = 20,
                    const QString& color = QStringLiteral("#ffffff"));

// The icon in `color`; a text grey of the light palette is drawn in its dark counterpart while
// dark mode is active.
QIcon icon(std::string_view nombre, int tamano = 20,
           const QString& color = QStringLiteral("#ffffff"));

}  // namespace varnel
