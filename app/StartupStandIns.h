#pragma once
// Stand-ins for start-up steps whose own subsystems are not part of the program yet, kept in one
// place so each can be replaced whole: the environment steps of the loading thread (hardware
// detection answers "CPU", the model-management view of the settings).

#include <QString>

namespace standin {

// Back-end and device detection: the CPU is the one inference device here.
QString DetectHardware();

// Installs the model-management view of the settings for the detected hardware.
void InstallModelApplication(const QString& hardwareName);

}  // namespace standin
