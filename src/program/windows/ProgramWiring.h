#pragma once
// The program's wiring: fills the registries and installs the factories that the libraries leave
// to the program (static libraries keep no self-registering objects). main calls it before
// CNuvrelApp::exec; tests that make the application object call it first too. Calling it again
// changes nothing.
void WireProgram();
