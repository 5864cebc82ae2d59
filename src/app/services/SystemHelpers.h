#pragma once
// The small system services several windows and start-up steps share: folder tests and
// clean-up, opening folders and files in the file manager, the power-off after an export, the
// standard file dialogs, version and size texts. Links, folders and power-off go through
// DesktopServices.

#include <cstdint>
#include <string>

#include <QString>
#include <QStringList>

class SystemHelpers {
public:
    // Asks the session to power off (never forced); true when the request was delivered.
    static bool shutdownComputer();
    // Opens the file manager on the file's folder with the file selected; nothing for a missing file.
    // Both answer false when nothing could show the place (no file manager or launcher).
    static bool showInExplorer(const QString& file);
    static void showFilesInExplorer(const QString& folder, const QString& first, const QString& second);
    // Creates a missing folder, then opens it; nothing for an empty path.
    static bool openFolder(const QString& folder);
    static bool ensureDir(const QString& folder);
    // False for an empty path; a missing folder is created (and kept); an existing one is tested
    // by creating and removing a probe sub-folder ("text", "text_0", "text_1", ...; at most 1000
    // names are tried).
    static bool isFolderWritable(const QString& folder);
    // Deletes the files directly in the image cache folder (its last component must be
    // kImageCacheFolderName); sub-folders, hidden entries and other folders are left alone.
    static void clearFolderFiles(const QString& folder);
    static constexpr const char* kImageCacheFolderName = "PixelmendImgTemp";

    // Replaces <folder>/<fileName> whole (through a temporary file), creating the folder; false on
    // failure, the old file then unchanged.
    static bool writeTextFile(const QString& content, const QString& folder, const QString& fileName);
    // 0 for the same major.minor text as the application's version, 1 for a newer one, 2 otherwise;
    // `current` receives the application's major.minor text.
    static int compareVersion(const QString& version, QString& current);
    // "1.50KB": the size in the largest unit (B to TB) that keeps the number at most 1024, with
    // the given decimals; the translated "Unknown" for 0 bytes and for 1024 TB or more.
    static QString formatFileSize(uint64_t size, int decimals);
    // The maximum when the value is above it, else the minimum when below that, else the value
    // (unlike std::clamp, defined for a minimum above the maximum: the maximum wins).
    static int clampInt(int value, int minimum, int maximum);

    static QString getOpenFileName(const QString& caption, const QString& folder, const QString& filter);
    static QStringList getOpenFileNames(const QString& caption, const QString& folder, const QString& filter);
    static QString getExistingDirectory(const QString& caption, const QString& folder);
};
