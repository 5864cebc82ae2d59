/*
 * Shows the user's models in a list and passes additions and removals on to SettingsServices. The
 * widget keeps no model data of its own: after an accepted addition or an attempted removal the
 * list is rebuilt from the services. Each model's row carries its style key, which is what a
 * removal sends back. Results appear in a message label under the buttons, and setting it runs the
 * layout again.
 */
#include "src/app/settingwindow/SetCustomModelsWidget.h"

#include <algorithm>

#include <QFileInfo>
#include <QInputDialog>
#include <QListWidget>

#include "src/app/services/SystemHelpers.h"
#include "src/platform/component/CTextButton.h"
#include "src/platform/component/CTextLabel.h"
#include "src/platform/component/ComponentFunctions.h"
#include "src/app/settingwindow/SettingsServices.h"

namespace {

// "x2 · NCHW · float32 · values 0..1 · RGB · 40x48" as the list shows a model's facts.
QString Facts(const CustomModelEntry& entry) {
    QStringList parts;
    parts << QStringLiteral("x%1").arg(entry.scale)
          << (entry.channelsLast ? QStringLiteral("NHWC") : QStringLiteral("NCHW"))
          << (entry.float16 ? QStringLiteral("float16") : QStringLiteral("float32"))
          << (entry.range255 ? QStringLiteral("0..255") : QStringLiteral("0..1"))
          << (entry.bgr ? QStringLiteral("BGR") : QStringLiteral("RGB"));
    // The size is listed only for a model with a fixed input; a width of zero or less adds
    // nothing.
    if (entry.fixedWidth > 0) parts << QStringLiteral("%1x%2").arg(entry.fixedWidth).arg(entry.fixedHeight);
    return parts.join(QStringLiteral(" · "));
}

}  // namespace

SetCustomModelsWidget::SetCustomModelsWidget(const AppSettings& settings, QWidget* parent,
                                             const QString& title)
    : SetBaseControl(settings, parent, title) {
    mList = new QListWidget(this);
    mList->setStyleSheet(QStringLiteral(
        "QListWidget {background: rgb(38,38,38); border: 1px solid rgb(71,71,71); color: rgb(204,204,204);}"
        "QListWidget::item:selected {background: rgb(40,141,255); color: white;}"));
    createTextButton(this, &mAdd, tr("Add model…"));
    createTextButton(this, &mRemove, tr("Remove"));
    // Greyed while no model is chosen (the kit's disabled text is white, brighter than the enabled).
    mRemove->setBtnTextColor(QColor("#288dff"), QColor("#73bfff"), QColor("#085cbb"), QColor(110, 110, 110),
                             true);
    mMessage = new CTextLabel(this, QString(), QString(), QString());
    mMessage->setTextPixSize(12, false);
    connect(mAdd, &CTextButton::clicked, this, &SetCustomModelsWidget::onAddClicked);
    connect(mRemove, &CTextButton::clicked, this, [this] { removeChosen(); });
    // The row is -1 when the list has no current item, which greys the button.
    connect(mList, &QListWidget::currentRowChanged, this, [this](int row) { mRemove->setEnabled(row >= 0); });
    // Comes after the buttons are created, because reloadList disables mRemove.
    reloadList();
}

void SetCustomModelsWidget::reloadList() {
    mList->clear();
    for (const CustomModelEntry& entry : SettingsServices::current().customModels()) {
        // Both values go in with a single arg call, so a model name that itself contains "%2" is
        // shown as it is and not filled in.
        auto* item =
            new QListWidgetItem(tr("%1 (%2)").arg(QString::fromStdString(entry.name), Facts(entry)), mList);
        // The removal needs the style key, which the visible text does not contain.
        item->setData(Qt::UserRole, QString::fromStdString(CustomModelEntry::StyleOf(entry.name)));
        item->setToolTip(QString::fromStdString(entry.file));
    }
    if (mList->count() == 0) {
        auto* item =
            new QListWidgetItem(tr("No models of your own yet: add an ONNX super-resolution model."), mList);
        // Without flags the hint can be neither selected nor taken for a model: removeChosen
        // refuses an item that is not enabled.
        item->setFlags(Qt::NoItemFlags);
    }
    // The rebuilt list starts with nothing chosen, whatever was chosen before.
    mRemove->setEnabled(false);
}

// The services check and store the model in one call. A refusal leaves the list as it was; on
// success the list is rebuilt first and the message tells whether there was a warning.
bool SetCustomModelsWidget::addModelFile(const QString& path, const QString& name) {
    const CustomModelCheck::Outcome outcome =
        SettingsServices::current().addCustomModel(path.toStdString(), name.trimmed().toStdString());
    if (!outcome.Usable()) {
        showMessage(tr("\"%1\" was not added: %2")
                        .arg(QFileInfo(path).fileName(), QString::fromStdString(outcome.reason)),
                    true);
        return false;
    }
    reloadList();
    if (!outcome.warning.empty())
        showMessage(tr("\"%1\" was added (x%2). %3")
                        .arg(name.trimmed())
                        .arg(outcome.entry.scale)
                        .arg(QString::fromStdString(outcome.warning)),
                    true);
    else
        showMessage(tr("\"%1\" was added (x%2): it is offered as a style in the AI panel.")
                        .arg(name.trimmed())
                        .arg(outcome.entry.scale),
                    false);
    return true;
}

bool SetCustomModelsWidget::removeChosen() {
    QListWidgetItem* item = mList->currentItem();
    // The current item can be missing, or be the disabled hint of an empty list.
    if (item == nullptr || !(item->flags() & Qt::ItemIsEnabled)) return false;
    // Copied out before reloadList, which deletes the items and leaves the pointer invalid.
    const QString style = item->data(Qt::UserRole).toString();
    const bool removed = SettingsServices::current().removeCustomModel(style.toStdString());
    // Rebuilt even when the removal failed, so the list shows what the services really hold.
    reloadList();
    if (removed) showMessage(tr("The model was removed; its file is left where it is."), false);
    return removed;
}

void SetCustomModelsWidget::onAddClicked() {
    const QString path = SystemHelpers::getOpenFileName(tr("Choose an ONNX super-resolution model"),
                                                        QString(), tr("ONNX models (*.onnx);;All files (*)"));
    if (path.isEmpty()) return;
    bool accepted = false;
    const QString name =
        QInputDialog::getText(this, tr("Add model…"), tr("Name shown in the AI panel:"), QLineEdit::Normal,
                              QFileInfo(path).completeBaseName(), &accepted);
    // A cancelled dialog and a name of blanks alone both end here without a message; the file's
    // base name is only the suggestion.
    if (!accepted || name.trimmed().isEmpty()) return;
    addModelFile(path, name);
}

void SetCustomModelsWidget::showMessage(const QString& text, bool problem) {
    mMessage->setText(text);
    mMessage->setTextColor(problem ? QColor(255, 170, 80) : QColor(150, 210, 150), QColor(77, 77, 77));
    // The label is given its full width and height again after the text changes.
    upControlSize();
}

// Reads the message's current geometry, so it is right only after upControlSize has run at this
// scale. At scale 1 with a start of 52 the message begins at 190, is 36 high and leaves 16 below
// it, which gives 242.
int SetCustomModelsWidget::neededHeight() const {
    return mMessage->y() + mMessage->height() + scaledLength(16, getScale());
}

void SetCustomModelsWidget::upControlDpi() {
    const double s = getScale();
    QFont font = mList->font();
    font.setPixelSize(scaledLength(13, s));
    mList->setFont(font);
    mAdd->updateUI(s);
    mRemove->updateUI(s);
    mMessage->updateUI(s);
}

void SetCustomModelsWidget::upControlSize() {
    const double s = getScale();
    const int left = leftMargin();
    // A page 800 wide at scale 1 gives 800 - 32 - 40 = 728; one 250 wide would give 178 and is
    // held at 200.
    const int width = std::max(scaledLength(200, s), this->width() - left - scaledLength(40, s));
    mList->setGeometry(left, startY(), width, scaledLength(96, s));
    mAdd->move(left, mList->y() + mList->height() + scaledLength(8, s));
    mRemove->move(mAdd->x() + mAdd->width() + scaledLength(8, s), mAdd->y());
    // Placed last, since it hangs on the buttons, which hang on the list.
    mMessage->setGeometry(left, mAdd->y() + mAdd->height() + scaledLength(6, s), width, scaledLength(36, s));
}
