/*
 * Prepares rich text for display and shows it line by line in a read-only text view. Each line
 * first has its pixel font sizes multiplied by the current scale and then loses its pictures and
 * resource references. The widget keeps the lines as they were given, so updateUI can build the
 * view again from them at a new scale.
 */
#include "src/app/loadprocess/upLogWidget.h"

#include <QRegularExpression>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextEdit>

#include "src/platform/component/ComponentFunctions.h"
#include "src/foundation/log/CLog.h"

QString rescaleFontSizes(const QString& text, double scale) {
    static const QRegularExpression declaration(QStringLiteral("font-size\\s*:\\s*([0-9]+)\\s*px"));
    QString result;
    qsizetype from = 0;
    auto it = declaration.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        // Copies the text between the previous match and this one unchanged, then writes the new
        // size. At scale 1.5, "font-size: 13 px" becomes "font-size:19px", as 19.5 is cut to 19.
        result += text.mid(from, match.capturedStart() - from);
        const int size = static_cast<int>(match.captured(1).toLongLong() * scale);
        result += QStringLiteral("font-size:%1px").arg(size);
        from = match.capturedEnd();
    }
    // Adds what follows the last match, or the whole text when nothing matched.
    result += text.mid(from);
    CLogLog1(LOGLEVEL_DEBUG, "uplogwidget", __LINE__, "upHtmlInfo End:%s", result.toUtf8().constData());
    return result;
}

QString restrictRichText(const QString& text) {
    static const QRegularExpression images(QStringLiteral("<\\s*img\\b[^>]*>"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression resources(QStringLiteral("url\\s*\\("),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression backgrounds(QStringLiteral("\\bbackground\\s*="),
                                                QRegularExpression::CaseInsensitiveOption);
    QString result = text;
    result.remove(images);
    // Only the opening "url(" is rewritten: "url(a.png)" becomes "(a.png)", which no longer names
    // a resource. The background attribute is likewise renamed to one the text view does not know,
    // while the tag around it stays.
    result.replace(resources, QStringLiteral("("));
    result.replace(backgrounds, QStringLiteral("data-nobg="));
    return result;
}

upLogWidget::upLogWidget(QWidget* parent) : UpdateInterfaceWidget(parent), mView(new QTextEdit(this)) {
    mView->setReadOnly(true);
    mView->setTextInteractionFlags(Qt::NoTextInteraction);
    mView->setFrameShape(QFrame::NoFrame);
    applyStyle();
}

void upLogWidget::applyStyle() {
    const double s = mScale;
    mView->setStyleSheet(QStringLiteral("QTextEdit {background:rgb(52,52,54);border:1px solid rgb(52,52,54); "
                                        "color:rgb(230,230,230); "
                                        "border-radius:%1px;padding-left:%2;}")
                             .arg(4 * s)
                             .arg(8 * s));
    // The scroll bar has a style sheet of its own, so it has to be rebuilt with the new scale too.
    mView->verticalScrollBar()->setStyleSheet(scrollBarStyleSheet(
        static_cast<int>(6 * s), static_cast<int>(30 * s), QStringLiteral("rgb(52,52,54)")));
}

void upLogWidget::setLogLines(const QStringList& lines) {
    mView->clear();
    // Stores the unscaled lines; storing the rescaled ones would multiply the sizes again at the
    // next updateUI.
    mLines = lines;
    for (const QString& line : lines) mView->append(restrictRichText(rescaleFontSizes(line, mScale)));
    // Puts the cursor back at the beginning, so the view shows the first line and not the last one
    // appended.
    mView->moveCursor(QTextCursor::Start);
    mView->setGeometry(rect());
}

void upLogWidget::updateUI(const double& scale) {
    UpdateInterfaceWidget::updateUI(scale);
    mScale = scale;
    applyStyle();
    setLogLines(mLines);
}

void upLogWidget::resizeEvent(QResizeEvent* event) {
    UpdateInterfaceWidget::resizeEvent(event);
    mView->setGeometry(rect());
}
