/*
 * Builds one row, an icon and a label in a container, and hands that same container to the menu
 * that shows the action. The action filters the container's events to switch the highlight. Sizes
 * are given in design pixels and scaled again in updateUI.
 */
#include "src/ui/kit/ImporActWidget.h"

#include <QEvent>
#include <QHBoxLayout>

#include "src/platform/component/CSvgWidget.h"
#include "src/platform/component/CTextLabel.h"
#include "src/platform/component/ComponentFunctions.h"
#include "src/ui/kit/KitServices.h"

ImporActWidget::ImporActWidget(QWidget* parent, const QString& iconPath, const QString& text, int textWidth)
    : QWidgetAction(parent), mTextWidth(textWidth) {
    mContainer = new QWidget(parent, Qt::FramelessWindowHint);
    mContainer->setMouseTracking(true);
    mContainer->setAttribute(Qt::WA_StyledBackground, true);
    mContainer->installEventFilter(this);
    mIcon = new CSvgWidget(mContainer, iconPath, true);
    mIcon->setFixedSize(scaledLength(19, mScale), scaledLength(12, mScale));
    mLabel = new CTextLabel(mContainer, text, QString(), QStringLiteral("en"));
    mLabel->setLangKey(KitServices::current().getLang());
    mLabel->setTextColor(QColor(224, 224, 224), QColor(77, 77, 77));
    mLabel->initSize(textWidth, 20);
    mLabel->setFixedSize(scaledLength(textWidth, mScale), scaledLength(20, mScale));
    auto* layout = new QHBoxLayout(mContainer);
    layout->addWidget(mIcon, 0, Qt::AlignCenter);
    layout->addWidget(mLabel, 1, Qt::Alignment(5));
    setDefaultWidget(mContainer);
}

// A scale of zero or less keeps the last one, yet the sizes are still applied again.
void ImporActWidget::updateUI(double scale) {
    if (scale > 0) mScale = scale;
    mIcon->updateUI(mScale);
    mLabel->updateUI(mScale);
    mIcon->setFixedSize(scaledLength(19, mScale), scaledLength(12, mScale));
    mLabel->setFixedSize(scaledLength(mTextWidth, mScale), scaledLength(20, mScale));
}

// Moves the single container to the new parent instead of making another, so the action can appear
// in only one place at a time.
QWidget* ImporActWidget::createWidget(QWidget* parent) {
    mContainer->setParent(parent);
    return mContainer;
}

bool ImporActWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched == mContainer && isEnabled()) {
        if (event->type() == QEvent::Enter) mContainer->setStyleSheet(QStringLiteral("background-color: rgb(67,67,69);"));
        // Hide counts as leaving too: a menu closed under the pointer would otherwise open again
        // with the row still lit.
        if (event->type() == QEvent::Leave || event->type() == QEvent::Hide) mContainer->setStyleSheet(QString());
    }
    return QWidgetAction::eventFilter(watched, event);
}
