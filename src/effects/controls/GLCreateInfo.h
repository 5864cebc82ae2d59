#pragma once

// A request from a host to a control to create something; each kind of request derives from it.
struct GLCreateInfo {
    virtual ~GLCreateInfo() = default;
};
