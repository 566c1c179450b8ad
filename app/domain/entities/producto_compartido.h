#pragma once

#include <memory>
#include <utility>

#include "domain/entities/producto.h"

namespace varnel {

// An immutable product that many records point at (the lines of a sale): copying one copies a
// pointer. Never null: a default one shares a single empty product. Changing it means assigning
// another product.
class ProductoCompartido {
  public:
    ProductoCompartido() : p_(vacio()) {}
    // Implicit: a product value becomes a shared copy of its own.
    ProductoCompartido(Producto producto)  // NOLINT(google-explicit-constructor)
        : p_(std::make_shared<const Producto>(std::move(producto))) {}
    // Null shares the empty product.
    explicit ProductoCompartido(std::shared_ptr<const Producto> producto)
        : p_(producto ? std::move(producto) : vacio()) {}

    const Producto* operator->() const { return p_.get(); }
    const Producto& operator*() const { return *p_; }
    const Producto* get() const { return p_.get(); }
    const std::shared_ptr<const Producto>& compartido() const { return p_; }

  private:
    // Without an owner, so that copying the empty product counts no references.
    static const std::shared_ptr<const Producto>& vacio() {
        static const Producto producto{};
        static const std::shared_ptr<const Producto> puntero(std::shared_ptr<const Producto>(),
                                                             &producto);
        return puntero;
    }

    std::shared_ptr<const Producto> p_;
};

}  // namespace varnel
