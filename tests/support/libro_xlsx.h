/*
 * Reads back an .xlsx workbook as a zip of XML files: an entry is extracted as text, parsed and
 * searched with XPath. A missing workbook gives empty text and then an empty document, so the
 * readers return an empty name or no rows instead of throwing.
 */
#pragma once

#include <zip.h>

#include <filesystem>
#include <string>
#include <vector>

#include <pugixml.hpp>

namespace varnel::pruebas {

// One entry of a zip file, or "" when missing.
inline std::string entrada_zip(const std::filesystem::path& archivo, const char* nombre) {
    int error = 0;
    zip_t* zip = zip_open(archivo.string().c_str(), ZIP_RDONLY, &error);
    if (!zip) return "";
    std::string contenido;
    zip_stat_t estado;
    if (zip_stat(zip, nombre, 0, &estado) == 0) {
        if (zip_file_t* f = zip_fopen(zip, nombre, 0)) {
            contenido.resize(estado.size);
            zip_fread(f, contenido.data(), estado.size);
            zip_fclose(f);
        }
    }
    zip_close(zip);
    return contenido;
}

inline pugi::xml_document xml(const std::string& texto) {
    pugi::xml_document d;
    d.load_string(texto.c_str());
    return d;
}

// The name of the workbook's first sheet.
inline std::string nombre_primera_hoja(const std::filesystem::path& archivo) {
    // value() points into the temporary document; building the returned string copies the name
    // before that document is destroyed.
    return xml(entrada_zip(archivo, "xl/workbook.xml")).select_node("//sheet").node().attribute("name").value();
}

// The texts of the first sheet's cells, row by row (shared strings resolved).
inline std::vector<std::vector<std::string>> textos_primera_hoja(const std::filesystem::path& archivo) {
    const auto compartidos = xml(entrada_zip(archivo, "xl/sharedStrings.xml"));
    std::vector<std::string> textos;
    // Cells of type s hold an index into this list: a value of 2 means the third text. That needs
    // each si to have exactly one t as a direct child.
    for (const auto& n : compartidos.select_nodes("//si/t")) textos.emplace_back(n.node().text().get());
    const auto hoja = xml(entrada_zip(archivo, "xl/worksheets/sheet1.xml"));
    std::vector<std::vector<std::string>> filas;
    for (const auto& r : hoja.select_nodes("//sheetData/row")) {
        filas.emplace_back();
        // Cells absent from the XML take no place, so a position in the row counts the cells
        // present, not the columns.
        for (const auto& celda : r.node().children("c")) {
            const std::string v = celda.child("v").text().get();
            filas.back().push_back(std::string(celda.attribute("t").value()) == "s" ? textos.at(std::stoul(v)) : v);
        }
    }
    return filas;
}

}  // namespace varnel::pruebas
