#pragma once
// The settings store as the application's services reach it: either one fixed store (tests) or
// a source asked on every use, so the services follow the store the application has at the time
// (the data object makes it after the services exist). `link->Get...` works like a pointer.

#include <functional>
#include <memory>
#include <type_traits>

#include "src/foundation/utils/Configurations.h"

class StoreLink {
public:
    using Source = std::function<std::shared_ptr<CConfigurations>()>;

    StoreLink() = default;
    // Any store (a CJsonConfigurations too) converts implicitly.
    template <class Store, class = std::enable_if_t<std::is_base_of_v<CConfigurations, Store>>>
    StoreLink(std::shared_ptr<Store> fixed)  // NOLINT
        : source([fixed = std::shared_ptr<CConfigurations>(std::move(fixed))] { return fixed; }) {}
    StoreLink(Source source) : source(std::move(source)) {}  // NOLINT

    std::shared_ptr<CConfigurations> get() const { return source ? source() : nullptr; }
    explicit operator bool() const { return get() != nullptr; }
    // The store stays alive until the end of the full expression.
    std::shared_ptr<CConfigurations> operator->() const { return get(); }

private:
    Source source;
};
