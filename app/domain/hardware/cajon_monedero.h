#pragma once

namespace varnel {

// The cash drawer.
class ICajonMonedero {
public:
    virtual ~ICajonMonedero() = default;

    virtual void abrir() noexcept = 0;
    virtual bool probar_conexion() = 0;
};

}  // namespace varnel
