#pragma once
// Makers of on-canvas controls by name, for effects whose controls live in a library above theirs
// (the crop and transform controls beside the geometry effects). The controls' library fills it
// once at start-up (RegisterControlMakers, called by the program's wiring); an effect asks it from
// CreateCtrl. Without a maker for a name, Make answers null, as for an effect without a control.

#include <functional>
#include <string>

class GLCtrlBase;

class ControlMakers {
public:
    using Maker = std::function<GLCtrlBase*()>;

    // Sets (or replaces) the maker of the controls named `name`.
    static void Register(const std::string& name, Maker maker);
    // A new control of that name, owned by the caller; null when no maker is registered.
    static GLCtrlBase* Make(const std::string& name);
};
