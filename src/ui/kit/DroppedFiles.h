#pragma once
// The local files and folders a drop names. A text/uri-list is read from its own bytes, line by line:
// file managers and other programs put raw UTF-8 there (spaces, "#", "?" and non-ASCII letters not
// percent-encoded) as well as encoded addresses, and some a bare absolute path; Qt's reading of such
// a line loses the part after a raw "#" or "?", or the whole line. A line's readings are tried in
// turn and the first that names an existing file or folder is taken (else the first reading, so a
// missing file is still reported as one). Other schemes than file are skipped.

#include <QStringList>

class QMimeData;

class DroppedFiles {
public:
    DroppedFiles() = delete;

    static QStringList localPaths(const QMimeData* data);
};
