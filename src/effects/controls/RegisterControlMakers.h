#pragma once
// Fills ControlMakers with this library's controls of the effects below it: "GLCropCtrl" (the
// crop control) and "GLTransformer" (the controller factory's transform control). The program's
// wiring calls it once at start-up, as do tests that ask those effects for their controls; a
// second call changes nothing.
void RegisterControlMakers();
