#pragma once
// Stand-ins for start-up steps whose own subsystems are not part of the program yet, kept in one
// place so each can be replaced whole: the player's device set-up (a GL device on EGL and the
// texture limit) and the environment steps of the loading thread (hardware detection answers
// "CPU", the model-management view of the settings, the engine-free model manager step).

#include <QString>

struct GLDeviceInfo;

namespace standin {

// What the player's device set-up does: the shared GL context, its facts and the texture limit.
// Once per process; later calls give the first result.
bool InitPlayerDevices(GLDeviceInfo* info);

// Back-end and device detection: the CPU is the one inference device here.
QString DetectHardware();

// Installs the model-management view of the settings for the detected hardware.
void InstallModelApplication(const QString& hardwareName);

}  // namespace standin
