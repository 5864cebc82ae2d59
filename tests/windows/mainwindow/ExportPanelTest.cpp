// The export panel: the quality/level row per format, the folder buttons (file dialog answered
// from a timer), the export halves and the upward animation; settings read back from config.json.
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QFileDialog>
#include <QJsonObject>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "PanelTestSupport.h"
#include "src/decoders/opencv/OpenCVResource.h"
#include "src/host/resources/PackResource.h"
#include "src/host/resources/ProjectResource.h"
#include "src/app/app/AppExport.h"
#include "src/app/app/CNuvrelApp.h"
#include "src/app/settings/CGlobal.h"
#include "src/app/settings/ConfigWin.h"
#include "src/platform/component/CComBox.h"
#include "src/platform/component/CTextButton.h"
#include "src/platform/component/CTextLabel.h"
#include "src/platform/desktop/RecordingDesktopServices.h"
#include "src/host/resources/LocalResourceFolder.h"
#include "src/ui/kit/CExportButton.h"
#include "src/ui/kit/CMessageBox.h"
#include "src/windows/mainwindow/CExpProcessWidget.h"
#include "src/windows/mainwindow/NuvelExpProWidget.h"
#include "src/windows/mainwindow/NuvrelPlayerWidget.h"
#include "src/ui/kit/PorSpinbox.h"

using namespace paneltest;

namespace {

// A negative x stands for the middle of the widget, and y is then ignored: a widget of 340 x 40 is
// clicked at (170, 20).
void click(QWidget* widget, QPoint at = QPoint(-1, -1)) {
    if (at.x() < 0) at = QPoint(widget->width() / 2, widget->height() / 2);
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at);
}

// Answers the next folder dialog: chooses `folder`, or cancels when it is empty.
void answerFolderDialog(const QString& folder) {
    // Call this before the click that opens the dialog, since that click does not return while the
    // dialog is open. The lambda holds its own copy of the folder because this function has ended
    // by the time it runs. Returning false means the dialog is not there yet, true that the work
    // is done.
    pollWhile([folder] {
        auto* dialog = qobject_cast<QFileDialog*>(visibleTopLevel("QFileDialog"));
        if (!dialog) return false;
        if (folder.isEmpty()) {
            dialog->reject();
        } else {
            // The typed full path, as a user would enter it (the list loads asynchronously).
            if (auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit")) edit->setText(folder);
            // QFileDialog::accept is protected, so it is called by name. Being queued, it runs
            // only after this callback has returned to the event loop.
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        }
        return true;
    });
}

// A point inside each half of the export button.
QPoint halfPoint(CExportButton* button, bool single) {
    // The halves are shapes, not rectangles, so the centre of the bounding box need not lie inside
    // the shape and has to be tested.
    const QRectF box = (single ? button->singleArea() : button->batchArea()).boundingRect();
    // Steps of 4 times 0.25 move the point one pixel at a time, left for the single half and right
    // for the batch half, up to a quarter of the width. A box 160 wide is tried at offsets 0 to
    // 39.
    for (int dx = 0; dx < box.width(); dx += 4) {
        const QPointF p(box.center().x() + (single ? -dx : dx) * 0.25, box.center().y());
        if ((single ? button->singleArea() : button->batchArea()).contains(p)) return p.toPoint();
    }
    return box.center().toPoint();
}

}  // namespace

TEST(ExportPanelTest, FormatSwitchesTheQualityRow) {
    ExportSettings& exports = CGlobal::getInstance()->exportSettings();
    // Level and quality get different values, so a spin box filled from the wrong key shows up.
    // All three are set before the panel is built, which takes its first state from them.
    exports.setExpLeven(6);
    exports.setExpQuality(85);
    exports.setExpFormat("JPG");
    NuvelExpProWidget panel{CNuvrelApp::instance()->services()};
    // The visibility checks further down need a shown panel: a child of a hidden window reports
    // isVisible() as false whatever its own state.
    panel.show();
    EXPECT_EQ(panel.getQualityLabel()->getText(), "Quality");
    EXPECT_EQ(panel.getQualitySpin()->getValue(), 85);
    EXPECT_EQ(panel.getQualitySpin()->minimum(), 1);
    EXPECT_EQ(panel.getQualitySpin()->maximum(), 100);

    // The entry's text is also the stored value, so the three spaces before the bracket matter
    // both here and in config.json.
    panel.getFormatBox()->setCurrentText("PNG   [16 bits]");
    EXPECT_EQ(readConfig().value("ExpFormat").toString(), "PNG   [16 bits]");
    // The entry says what its 16 bits hold.
    const QString wideTip =
        panel.getFormatBox()->itemData(panel.getFormatBox()->currentIndex(), Qt::ToolTipRole).toString();
    EXPECT_TRUE(wideTip.contains("stored at 16 bits")) << wideTip.toStdString();
    EXPECT_EQ(panel.getQualityLabel()->getText(), "Level");
    EXPECT_EQ(panel.getQualitySpin()->minimum(), 0);
    EXPECT_EQ(panel.getQualitySpin()->maximum(), 9);
    // The stored level was loaded anew. A quality of 85 merely squeezed into the range 0 to 9
    // would read 9.
    EXPECT_EQ(panel.getQualitySpin()->getValue(), 6);
    EXPECT_TRUE(panel.getHintLabel()->getText().startsWith("Smaller value"));

    // The value goes to the key of the stored format.
    emit panel.getQualitySpin()->spinValueChanged(2);
    EXPECT_EQ(readConfig().value("ExpLeven").toInt(), 2);
    // Only the level's key took the 2; the quality stored for the lossy formats is untouched.
    EXPECT_EQ(readConfig().value("ExpQuality").toInt(), 85);

    panel.getFormatBox()->setCurrentText("JPG");
    EXPECT_EQ(panel.getQualityLabel()->getText(), "Quality");
    // Back from the quality's own key, not the 2 just stored as the level.
    EXPECT_EQ(panel.getQualitySpin()->getValue(), 85);
    EXPECT_TRUE(panel.getHintLabel()->getText().startsWith("Larger value"));

    // Lossy WebP takes the quality as JPEG does; lossless WebP and TIFF have nothing to set.
    panel.getFormatBox()->setCurrentText("WebP");
    EXPECT_EQ(readConfig().value("ExpFormat").toString(), "WebP");
    EXPECT_EQ(panel.getQualityLabel()->getText(), "Quality");
    EXPECT_TRUE(panel.getQualitySpin()->isEnabled());
    EXPECT_EQ(panel.getQualitySpin()->getValue(), 85);
    EXPECT_EQ(panel.getQualitySpin()->maximum(), 100);
    for (const char* lossless : {"WebP [lossless]", "TIFF   [8 bits]", "TIFF   [16 bits]"}) {
        // Names the format in any failure message from this round of the loop.
        SCOPED_TRACE(lossless);
        panel.getFormatBox()->setCurrentText(lossless);
        EXPECT_EQ(readConfig().value("ExpFormat").toString(), lossless);
        EXPECT_FALSE(panel.getQualitySpin()->isVisible());
        EXPECT_FALSE(panel.getQualityLabel()->isVisible());
        EXPECT_TRUE(panel.getHintLabel()->getText().startsWith("Lossless")) << panel.getHintLabel()->getText().toStdString();
    }
    // The loop ended on the 16-bit TIFF entry, so that is the current item whose tip is read.
    const QString tiffTip =
        panel.getFormatBox()->itemData(panel.getFormatBox()->currentIndex(), Qt::ToolTipRole).toString();
    EXPECT_TRUE(tiffTip.contains("stored at 16 bits")) << tiffTip.toStdString();
    // Low on the screen: the panel grows upwards, and the grab is of what the X server shows.
    panel.move(200, 700);
    panel.onExpProSetExpandSlt();
    // The picture must wait for the end of the animation, or it would catch the panel half open.
    ASSERT_TRUE(finishAnimation(panel.getAnimation()));
    rootShot(&panel, "export_panel_tiff16");
    // Back to a lossy format, the quality can be set again.
    panel.getFormatBox()->setCurrentText("JPG");
    EXPECT_TRUE(panel.getQualitySpin()->isVisible());
    EXPECT_TRUE(panel.getQualitySpin()->isEnabled());

    // A stored text outside the list reads as the default PNG format: Level.
    ConfigWin::getInstance()->saveString("ExpFormat", "TIFF");
    // A second panel is needed because the changed text was written straight to the store, behind
    // the first panel's back. "TIFF" matches no entry, since the TIFF entries carry their bit
    // depth.
    NuvelExpProWidget unknown{CNuvrelApp::instance()->services()};
    EXPECT_EQ(unknown.getQualityLabel()->getText(), "Level");
    EXPECT_EQ(unknown.getFormatBox()->currentText(), "PNG   [8 bits]");
}

TEST(ExportPanelTest, BrowseStoresOnlyANewFolderAndOpenShowsIt) {
    QTemporaryDir first;
    QTemporaryDir second;
    // The path is set before the panel is built, so the label shows it from the start.
    CGlobal::getInstance()->exportSettings().setExpPath(first.path());
    NuvelExpProWidget panel{CNuvrelApp::instance()->services()};
    panel.show();
    EXPECT_EQ(panel.getPathLabel()->getText(), first.path());

    // Three rounds follow: cancelling, choosing the folder already stored, and choosing another
    // one. Only the last may change the stored path, and each answer is prepared before its click.
    answerFolderDialog(QString());
    click(panel.getBrowseButton());
    EXPECT_EQ(readConfig().value("ExpPath").toString(), first.path());

    answerFolderDialog(first.path());
    click(panel.getBrowseButton());
    EXPECT_EQ(readConfig().value("ExpPath").toString(), first.path());

    answerFolderDialog(second.path());
    click(panel.getBrowseButton());
    EXPECT_EQ(readConfig().value("ExpPath").toString(), second.path());
    EXPECT_EQ(panel.getPathLabel()->getText(), second.path());

    // Drops whatever was recorded earlier, so the single call expected below can only come from
    // the Open button.
    desktop()->clear();
    click(panel.getOpenButton());
    const auto calls = desktop()->calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, "openUrl");
    // The recorded argument is a URL; turning it back into a local path makes the comparison
    // independent of how the URL is written.
    EXPECT_EQ(QUrl(calls[0].args.first()).toLocalFile(), second.path());
}

// Without anything that can show a folder (no file manager, no xdg-open) Open is not silent: a
// message says so and where the files are.
TEST(ExportPanelTest, OpenWithoutAFileManagerSaysSoAndWhereTheFilesAre) {
    QTemporaryDir folder;
    CGlobal::getInstance()->exportSettings().setExpPath(folder.path());
    NuvelExpProWidget panel{CNuvrelApp::instance()->services()};
    panel.show();
    desktop()->clear();
    // Makes the recording desktop report failure while it still records the call. The object is
    // shared with the other tests, so the answer is set back to true right after the click.
    desktop()->answer = false;
    QString text;
    QString info;
    // Set up before the click, because the message box holds the click up until it is closed. The
    // lambda copies both texts first and presses the button last, as the box may be gone
    // afterwards.
    pollWhile([&] {
        auto* box = qobject_cast<CMessageBox*>(visibleTopLevel("CMessageBox"));
        if (!box) return false;
        text = box->getTextLabel()->getText();
        info = box->getInfoLabel()->getText();
        rootShot(box, "export_folder_not_opened");
        box->getButtons().first()->clicked();
        return true;
    });
    click(panel.getOpenButton());
    desktop()->answer = true;
    ASSERT_EQ(desktop()->calls().size(), 1u);
    EXPECT_EQ(desktop()->calls()[0].kind, "openUrl");
    EXPECT_EQ(text, "The output folder could not be opened.");
    EXPECT_TRUE(info.contains(folder.path())) << info.toStdString();
}

// The single export's dialog closes by itself and shows the file in the file manager; without one
// it closed in silence and the user never learnt where the picture went.
TEST(ExportPanelTest, ASingleExportWithoutAFileManagerSaysWhereThePictureIs) {
    QTemporaryDir folder;
    const QString written = folder.filePath(QStringLiteral("harbour_Smooth_x2_640x480.png"));
    {
        // The inner block closes the file, so its content is on disk before the dialog hears of
        // it.
        QFile file(written);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("stand-in");
    }
    ExportSettings& exports = CGlobal::getInstance()->exportSettings();
    exports.setExpShutdown(false);
    exports.setExpPath(folder.path());
    CExpProcessWidget dialog(CNuvrelApp::instance()->services(), {}, true);
    // No export runs here: the test itself calls the slots that an export would call.
    dialog.releaseExporter();
    dialog.show();
    desktop()->clear();
    desktop()->answer = false;
    QString text;
    QString info;
    bool shown = false;
    pollWhile([&] {
        auto* box = qobject_cast<CMessageBox*>(visibleTopLevel("CMessageBox"));
        if (!box) return false;
        text = box->getTextLabel()->getText();
        info = box->getInfoLabel()->getText();
        shown = true;
        box->getButtons().first()->clicked();
        return true;
    });
    // The slots are invoked by name, so the types in Q_ARG must be spelled as the slots declare
    // them. The finished picture is reported first, which gives the dialog the path, and the end
    // of the export second.
    QMetaObject::invokeMethod(&dialog, "onImageProcessSlt", Q_ARG(CellPtr, nullptr),
                              Q_ARG(std::string, written.toStdString()), Q_ARG(SizeF, SizeF(640, 480)),
                              Q_ARG(int, 1), Q_ARG(int, 1));
    QMetaObject::invokeMethod(&dialog, "onFinishCallBackSlt", Q_ARG(PictureOutputError, NoError));
    // The result is kept instead of asserted at once, so the shared desktop answer is restored
    // before a failing assertion can leave the test.
    const bool told = waitFor([&] { return shown; }, 10000);
    desktop()->answer = true;
    ASSERT_EQ(desktop()->calls().size(), 1u);
    EXPECT_EQ(desktop()->calls()[0].kind, "showItems");
    ASSERT_TRUE(told) << "no message after the single export";
    EXPECT_EQ(text, "The output folder could not be opened.");
    EXPECT_TRUE(info.contains(folder.path())) << info.toStdString();
}

// The dialog's thumbnail of a 40000 x 1500 panorama after a small picture: the small one's
// thumbnail goes at once, and the panorama's own comes (it is not decoded whole on the GUI thread,
// where Qt refused it and the previous picture stayed).
TEST(ExportPanelTest, ThePanoramasThumbnailReplacesThePreviousPicture) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Writes the pixels to a file and loads them back into a cell. A failed write or load gives a
    // null pointer, which the assertion after both calls catches. The return type is spelled out
    // because nullptr and a shared_ptr cannot be deduced to one type.
    const auto cellOf = [&](const QString& name, const cv::Mat& pixels) -> std::shared_ptr<ProjectResource> {
        const std::string path = folder.filePath(name).toStdString();
        if (!cv::imwrite(path, pixels)) return nullptr;
        auto picture = std::make_shared<OpenCVResource>();
        if (!picture->Load(path)) return nullptr;
        return std::make_shared<ProjectResource>(std::make_shared<PackResource>(picture), name.toStdString());
    };
    // OpenCV writes B, G, R: the small picture is red, the panorama blue on the left, green on the right.
    auto small = cellOf("small.png", cv::Mat(480, 640, CV_8UC3, cv::Scalar(30, 30, 220)));
    cv::Mat wide(1500, 40000, CV_8UC3, cv::Scalar(220, 60, 30));
    // colRange is a view of the same pixels with an exclusive end, so this recolours columns 20000
    // to 39999 of the panorama itself.
    wide.colRange(20000, 40000).setTo(cv::Scalar(40, 200, 40));
    auto panorama = cellOf("pano_40000x1500.jpg", wide);
    ASSERT_TRUE(small && panorama);

    CExpProcessWidget dialog(CNuvrelApp::instance()->services(), {}, true);
    dialog.releaseExporter();
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QLabel* label = dialog.thumbnailLabel();
    // A null image means that the label shows no picture. The fixed format of three bytes per
    // pixel is what the comparison loop below relies on.
    const auto shown = [label]() -> QImage {
        const QPixmap pixmap = label->pixmap();
        return pixmap.isNull() ? QImage() : pixmap.toImage().convertToFormat(QImage::Format_RGB888);
    };
    const auto process = [&](const std::shared_ptr<ProjectResource>& cell, const char* out, double w,
                             double h) {
        QMetaObject::invokeMethod(&dialog, "onImageProcessSlt", Q_ARG(CellPtr, cell),
                                  Q_ARG(std::string, folder.filePath(out).toStdString()),
                                  Q_ARG(SizeF, SizeF(w, h)), Q_ARG(int, 1), Q_ARG(int, 1));
    };
    process(small, "small_x2.png", 1280, 960);
    ASSERT_TRUE(waitFor([&] { return !shown().isNull(); }));
    // The small picture is one flat colour in a lossless PNG, so scaling leaves its red at exactly
    // 220.
    EXPECT_EQ(QColor(shown().pixel(shown().width() / 2, shown().height() / 2)).red(), 220);

    // The size keeps the panorama's shape: 1500 * 65500 / 40000 is 2456.25, cut to 2456.
    process(panorama, "pano_x2.png", 65500, 2456);
    // No events are processed between the call and this check, so the old thumbnail has to be
    // cleared inside the slot itself. The new one may come later and is waited for.
    EXPECT_TRUE(shown().isNull()) << "the previous picture is still shown beside the panorama's name";
    ASSERT_TRUE(waitFor([&] { return !shown().isNull(); }, 30000)) << "no thumbnail of the panorama";
    const QImage thumb = shown();
    // The label's size is in logical pixels and the thumbnail's in device pixels, hence the
    // factor: a label 200 wide at ratio 2 needs 400.
    const QSize box = (QSizeF(label->size()) * label->devicePixelRatioF()).toSize();
    EXPECT_EQ(thumb.width(), box.width());
    // So wide a picture is limited by the label's width. At 320 pixels the height would be 320 *
    // 0.0375 = 12; one pixel is allowed for rounding.
    EXPECT_NEAR(thumb.height(), thumb.width() * 1500.0 / 40000.0, 1.0);
    // The thumbnail against the source reduced to its size (R, G, B both).
    cv::Mat reduced;
    cv::resize(wide, reduced, cv::Size(thumb.width(), thumb.height()), 0, 0, cv::INTER_AREA);
    cv::cvtColor(reduced, reduced, cv::COLOR_BGR2RGB);
    double difference = 0.0;
    for (int y = 0; y < thumb.height(); ++y) {
        // Rows are fetched one by one because QImage pads each to a multiple of four bytes, and
        // the inner loop stops at width * 3 to leave the padding out.
        const uchar* a = thumb.constScanLine(y);
        const uchar* b = reduced.ptr<uchar>(y);
        for (int x = 0; x < thumb.width() * 3; ++x) difference += std::abs(int(a[x]) - int(b[x]));
    }
    // The mean difference per channel leaves room for JPEG loss and another way of scaling, but
    // not for wrong colours. With red and blue swapped, the left half would differ by (190 + 0 +
    // 190) / 3, about 127, and the green half by nothing, a mean of about 63.
    EXPECT_LT(difference / (thumb.width() * thumb.height() * 3), 6.0);
    rootShot(&dialog, "export_dialog_panorama");
}

TEST(ExportPanelTest, ExportHalvesStartNothingUntilRunIsEnabled) {
    std::vector<std::pair<size_t, bool>> started;
    // Takes the place of the real export and notes the number of cells and the single flag. It
    // refers to a local vector, so it has to be removed before the test ends.
    app()->exports().setExportStarter([&started](const std::vector<CellPtr>& cells, bool single) {
        started.emplace_back(cells.size(), single);
    });
    NuvelExpProWidget panel{CNuvrelApp::instance()->services()};
    panel.setFixedWidth(340);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    // Gives the shared player an image to export; the calls recorded so far are then cleared, so
    // that the list below holds only what the clicks cause.
    player()->setCurrentImage(std::make_shared<LocalResourceFolder>(0, "img"), {}, PairF(64, 48));
    player()->clearCalls();
    CExportButton* button = panel.getExportButton();

    click(button, halfPoint(button, true));
    click(button, halfPoint(button, false));
    EXPECT_TRUE(player()->calls().isEmpty());
    EXPECT_TRUE(started.empty());

    // Runs are enabled through the application's signal, which the panel listens to. The same
    // clicks that did nothing above now have an effect.
    emit app()->sendRunEnabled(true);
    click(button, halfPoint(button, true));
    // The single half goes by way of the player, while the starter receives the request once.
    EXPECT_EQ(player()->calls(), QStringList{"exportCurrent"});
    ASSERT_EQ(started.size(), 1u);
    EXPECT_TRUE(started[0].second);  // the preview's image alone

    click(button, halfPoint(button, false));
    ASSERT_EQ(started.size(), 2u);
    EXPECT_FALSE(started[1].second);
    // The batch half hands over all of the project's images, however many earlier tests have left
    // there.
    EXPECT_EQ(started[1].first, app()->getProjectResources().size());
    // The application and the player outlive this test, so the run state, the starter and the
    // current image are all put back.
    emit app()->sendRunEnabled(false);
    app()->exports().setExportStarter(nullptr);
    player()->setCurrentImage({}, {}, PairF());
}

TEST(ExportPanelTest, ToggleGrowsUpwardsAtScaleTwo) {
    QWidget column;
    column.resize(700, 900);
    // A child of the column, which deletes it, so its geometry is relative to the column and no
    // window manager moves it.
    auto* panel = new NuvelExpProWidget(CNuvrelApp::instance()->services(), &column);
    panel->updateUI(2.0);
    panel->setFixedWidth(660);
    // Puts the panel at the foot of the column: with a height of 240 its top is at 660. The scale
    // has to be applied first, as it decides the height.
    panel->move(0, 900 - panel->height());
    column.show();
    EXPECT_EQ(panel->height(), 240);
    const int bottom = panel->geometry().bottom();
    QSignalSpy spy(panel, &NuvelExpProWidget::sendExproHeightChanged);
    panel->onExpProSetExpandSlt();
    EXPECT_EQ(panel->getAnimation()->startValue().toRect().height(), 240);
    EXPECT_EQ(panel->getAnimation()->endValue().toRect().height(), 652);
    ASSERT_TRUE(finishAnimation(panel->getAnimation()));
    EXPECT_EQ(panel->height(), 652);
    // The bottom edge stays while the height grows by 412, so the top moves from 660 to 248.
    EXPECT_EQ(panel->geometry().bottom(), bottom);
    // One signal for the whole change, not one for each step of the animation.
    EXPECT_EQ(spy.count(), 1);
    EXPECT_TRUE(panel->isExpanded());
}

TEST(ExportPanelTest, ScreenshotsAtScalesOneAndTwo) {
    for (double scale : {1.0, 2.0}) {
        NuvelExpProWidget panel{CNuvrelApp::instance()->services()};
        // Gives the panel a known background colour, which the check of the empty margin below
        // looks for.
        panel.setStyleSheet("NuvelExpProWidget {background:rgb(61,62,63);}");
        panel.updateUI(scale);
        panel.setFixedWidth(static_cast<int>(340 * scale));
        panel.show();
        panel.onExpProSetExpandSlt();
        ASSERT_TRUE(finishAnimation(panel.getAnimation()));
        const QImage shot = screenshot(&panel, QString("export_panel_x%1").arg(scale));
        // More than eight colours means that controls were painted and the picture is not just a
        // flat background.
        EXPECT_GT(colourCount(shot), 8);
        // The panel background where no control lies, and the grey Browse button.
        EXPECT_TRUE(hasColourNear(shot, QRect(2, shot.height() / 2, 6, 6), QColor(61, 62, 63), 3));
        // The button's corner is mapped to panel coordinates, the ones the screenshot uses, since
        // the button may sit inside nested widgets.
        const QRect browse(panel.getBrowseButton()->mapTo(&panel, QPoint(0, 0)),
                           panel.getBrowseButton()->size());
        EXPECT_TRUE(hasColourNear(shot, browse, QColor(0xb9, 0xb9, 0xb9), 6));
    }
}
