#pragma once
// The diagnostic window of the model downloads: the log lines in their level's colour and the
// current download speed. Closing only hides it; the lines stay.

#include <QString>

#include "src/platform/component/CFramelessWidget.h"

class CSplitLine;
class CSvgButton;
class CTextButton;
class CTextLabel;
class QTextBrowser;

class DownloadLogWidget : public CFramelessWidget {
    Q_OBJECT
public:
    explicit DownloadLogWidget(QWidget* parent = nullptr);

    // "3MB/s", "1KB/s", "1023Bytes/s" (whole units, no blank).
    static QString formatSpeed(qlonglong bytesPerSecond);
    // The level's colour as "#rrggbb"; empty for a level that is not shown.
    static QString levelColor(int level);

    QTextBrowser* getLogView() const { return mLog; }
    CTextLabel* getStatusLabel() const { return mStatus; }
    CTextButton* getClearButton() const { return mClearBtn; }
    CSvgButton* getCloseButton() const { return mCloseBtn; }

public slots:
    void onDownloadLog(int level, QString log);
    void onDownloadSpeed(QString file, qlonglong realSpeed, qlonglong avgSpeed);
    void onDownloadFinished();

protected:
    void subWidgetSizeChange() override;
    void subWidgetDpiChange() override;

private:
    QWidget* mHead;
    CTextLabel* mTitle = nullptr;
    CSvgButton* mCloseBtn;
    CSplitLine* mHeadLine;
    CSplitLine* mBottomLine;
    QTextBrowser* mLog;
    CTextLabel* mStatus = nullptr;
    CTextButton* mClearBtn;
};
