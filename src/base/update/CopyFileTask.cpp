/*
 * Runs the copy step of an update through a shared UpdateProcess. The setters keep nothing in the
 * task itself: they pass the folders on to that process, which Run then uses for the copy.
 */
#include "src/base/update/CopyFileTask.h"

#include "src/base/update/UpdateProcess.h"

CopyFileTask::CopyFileTask(const QString& name, const QString& next, int operation, bool first,
                           UpdateProcess* process, QObject* parent)
    : UpdateTask(name, next, operation, first, parent), mProcess(process) {}

CopyFileTask::~CopyFileTask() {
    if (mProcess) mProcess->Cancel();
    StopAndJoin();
}

void CopyFileTask::SetSourceFolder(const QString& folder) {
    mProcess->mDecompressFolder = folder.toUtf8().toStdString();
}

void CopyFileTask::SetTargetFolder(const QString& folder) {
    mProcess->LoadLocalVersion(folder.toUtf8().toStdString(), "updateinfo");
}

void CopyFileTask::Stop() {
    if (mProcess) mProcess->Cancel();
    UpdateTask::Stop();
}

void CopyFileTask::Run() {
    mFinished = false;
    // Clears the flag for this run, so a cancel left from before does not carry over.
    mProcess->mCanceled = false;
    if (mProcess->CopyFiles(-1)) {
        mFinished = true;
        return;
    }
    // One end: the run itself reports the failure.
    mErrorString = QStringLiteral("Copy file error");
    EndWait(1);
}
