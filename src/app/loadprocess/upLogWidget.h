#pragma once
// The read-only rich-text list of the update dialog and the news popup. The texts come from the
// update service: they are shown as restricted rich text (no pictures, no style-sheet resources),
// nothing in them is fetched and their links are not followed.

#include <QString>
#include <QStringList>

#include "src/platform/component/UpdateInterfaceWidget.h"

class QTextEdit;

// Every "font-size: N px" declaration of `text` becomes "font-size:<N x scale, truncated>px".
QString rescaleFontSizes(const QString& text, double scale);
// Rich text without its pictures and style-sheet resources: nothing left in it loads anything.
QString restrictRichText(const QString& text);

class upLogWidget : public UpdateInterfaceWidget {
    Q_OBJECT
public:
    explicit upLogWidget(QWidget* parent = nullptr);

    void setLogLines(const QStringList& lines);
    QStringList getLogLines() const { return mLines; }
    QTextEdit* getView() const { return mView; }
    void updateUI(const double& scale) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyStyle();

    QStringList mLines;
    QTextEdit* mView;
};
