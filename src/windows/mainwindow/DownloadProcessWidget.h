#pragma once
// One file row of the download-all dialog: a progress row ("Downloading: <file>" and its
// percentage) or the file's end row ("Done" or "Failed").

#include "src/app/services/IUiFonts.h"
#include "src/platform/component/UpdateInterfaceWidget.h"

class DownloadProcessWidget : public UpdateInterfaceWidget {
    Q_OBJECT
public:
    DownloadProcessWidget(IUiFonts& fonts, const QString& file, bool endRow, QWidget* parent = nullptr);

    void setProgress(qint64 cur, qint64 total);
    bool isEndRow() const { return mEndRow; }
    QString file() const { return mFile; }
    // What the row shows: "12.50%" for a progress row, "Done" or "Failed" for an end row.
    QString stateText() const;
    void updateUI(const double& scale) override {
        mScale = scale;
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    IUiFonts& mFonts;
    QString mFile;
    qint64 mCur = 0;
    qint64 mTotal = 0;
    bool mEndRow;
};
