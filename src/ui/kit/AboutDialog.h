#pragma once
// The modal "about" window: product header, version and release date, a description, the web
// site link with the rights notice, and a "Contact Us" link that writes to support.

#include "src/ui/kit/CNuvrelDialog.h"

class CRoundWidget;
class Version;
class CSplitLine;
class CSvgWidget;
class CTextButton;
class CTextLabel;
class ProIcoHeadWidget;

class AboutDialog : public CNuvrelDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);

    ProIcoHeadWidget* header() const { return mHeader; }
    CSplitLine* splitLine() const { return mSplit; }
    CTextLabel* versionLabel() const { return mVersion; }
    CTextLabel* releaseLabel() const { return mRelease; }
    CTextButton* webLink() const { return mWebLink; }
    CTextButton* contactLink() const { return mContact; }

    // "Version: X.Y" and "Release Date: ..." texts for a version and a build stamp.
    static QString versionText(const Version& version);
    static QString releaseText(const QString& stamp);

protected:
    void subDialogSizeChange() override;
    void subDialogDpiChange() override;

private:
    ProIcoHeadWidget* mHeader;
    CSplitLine* mSplit = nullptr;
    CTextLabel* mVersion = nullptr;
    CTextLabel* mRelease = nullptr;
    CTextLabel* mDescription = nullptr;
    CRoundWidget* mPanel;
    CTextLabel* mLearnMore = nullptr;
    CTextLabel* mVisit = nullptr;
    CTextButton* mWebLink;
    CTextLabel* mNotice = nullptr;
    CSvgWidget* mMailIcon;
    CTextButton* mContact;
};
