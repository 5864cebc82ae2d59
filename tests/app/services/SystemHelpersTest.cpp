/*
 * Tests folder probing and clearing, calls to the desktop, and the building of tracking links.
 * File tests work in a Temp folder that is removed afterwards. Tests that would open something
 * install a Recording double, which takes the place of the desktop services for the whole process
 * and lists the calls it gets. Links are compared with query strings written out by hand, with the
 * MD5 of the query appended.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <QCryptographicHash>
#include <QDir>
#include <QUrl>

#include <gtest/gtest.h>

#include "src/app/services/SystemHelpers.h"
#include "src/app/services/TrackingLink.h"
#include "src/platform/desktop/RecordingDesktopServices.h"

namespace fs = std::filesystem;

namespace {

struct Temp {
    Temp() {
        // mkdtemp replaces the six X characters in place, so it needs a writable buffer and not a
        // literal.
        std::string pattern = (fs::temp_directory_path() / "pm_sys_XXXXXX").string();
        path = QString::fromStdString(mkdtemp(pattern.data()));
    }
    ~Temp() {
        std::error_code error;
        // Gives the owner full rights first, because files cannot be removed from a folder without
        // write permission. The error_code forms keep the destructor from throwing.
        fs::permissions(path.toStdString(), fs::perms::owner_all, error);
        fs::remove_all(path.toStdString(), error);
    }
    QString sub(const QString& name) const { return path + "/" + name; }
    // The parent folder must already exist, since ofstream makes none and its failure would pass
    // unnoticed here. The temporary stream closes at the end of the statement, so the file is
    // complete on return.
    void file(const QString& name) const { std::ofstream(sub(name).toStdString()) << "x"; }
    QString path;
};

// Installs a recording double for one test and restores the system's afterwards.
struct Recording {
    // The services member has its initialiser and is therefore ready before this body runs.
    Recording() { DesktopServices::Install(services); }
    ~Recording() { DesktopServices::Install(nullptr); }
    std::shared_ptr<RecordingDesktopServices> services = std::make_shared<RecordingDesktopServices>();
};

}  // namespace

TEST(FolderWritable, ProbeNamesMissingFoldersAndFiles) {
    Temp temp;
    EXPECT_FALSE(SystemHelpers::isFolderWritable(""));
    // "text" and "text_0" taken: "text_1" is made and removed, the others stay.
    ASSERT_TRUE(QDir().mkdir(temp.sub("text")));
    temp.file("text_0");
    EXPECT_TRUE(SystemHelpers::isFolderWritable(temp.path));
    EXPECT_TRUE(QFileInfo(temp.sub("text")).isDir());
    EXPECT_TRUE(QFileInfo(temp.sub("text_0")).isFile());
    EXPECT_FALSE(QFileInfo::exists(temp.sub("text_1")));
    // A missing path is created and kept.
    EXPECT_TRUE(SystemHelpers::isFolderWritable(temp.sub("a/b/c")));
    EXPECT_TRUE(QFileInfo(temp.sub("a/b/c")).isDir());
    // Below a regular file nothing can be made, even by root.
    temp.file("plain");
    EXPECT_FALSE(SystemHelpers::isFolderWritable(temp.sub("plain/below")));
    EXPECT_FALSE(SystemHelpers::isFolderWritable(temp.sub("plain")));
    // A read-only folder (root may write anyway, so only checked for other users).
    if (::geteuid() != 0) {
        // Mode 0555 lacks the write bit, so no probe entry can be made inside. The 0755 afterwards
        // lets the folder be cleaned up.
        ASSERT_TRUE(QDir().mkdir(temp.sub("ro")));
        ::chmod(temp.sub("ro").toUtf8().constData(), 0555);
        EXPECT_FALSE(SystemHelpers::isFolderWritable(temp.sub("ro")));
        ::chmod(temp.sub("ro").toUtf8().constData(), 0755);
    }
}

TEST(FolderWritable, GivesUpAfterAThousandProbeNames) {
    Temp temp;
    temp.file("text");
    // With the plain "text" this takes 1001 names, from "text" to "text_999".
    for (int i = 0; i < 1000; ++i) temp.file(QString("text_%1").arg(i));
    EXPECT_FALSE(SystemHelpers::isFolderWritable(temp.path));
    // Freeing the last name makes the probe succeed, so text_999 is still tried and the limit lies
    // just behind it.
    QFile::remove(temp.sub("text_999"));
    EXPECT_TRUE(SystemHelpers::isFolderWritable(temp.path));
}

TEST(ClearFolderFiles, OnlyTheImageCacheFolderAndOnlyItsFiles) {
    Temp temp;
    // The folder's name is what allows clearing: the same call on the parent folder is refused
    // further down.
    const QString cache = temp.sub("PixelmendImgTemp");
    ASSERT_TRUE(QDir().mkpath(cache + "/sub"));
    temp.file("PixelmendImgTemp/a.png");
    temp.file("PixelmendImgTemp/b.jpg");
    temp.file("PixelmendImgTemp/sub/kept.png");
    temp.file("outside.png");
    ASSERT_EQ(
        ::symlink(temp.sub("outside.png").toUtf8().constData(), (cache + "/link.png").toUtf8().constData()),
        0);
    SystemHelpers::clearFolderFiles(cache);
    EXPECT_FALSE(QFileInfo::exists(cache + "/a.png"));
    EXPECT_FALSE(QFileInfo::exists(cache + "/b.jpg"));
    EXPECT_FALSE(QFileInfo(cache + "/link.png").isSymLink());
    EXPECT_TRUE(QFileInfo::exists(temp.sub("outside.png")));  // the link went, not its target
    EXPECT_TRUE(QFileInfo::exists(cache + "/sub/kept.png"));
    // Any other folder is refused.
    temp.file("other.png");
    SystemHelpers::clearFolderFiles(temp.path);
    EXPECT_TRUE(QFileInfo::exists(temp.sub("other.png")));
    // Has no expectation of its own; an empty path just has to return without trouble.
    SystemHelpers::clearFolderFiles("");
}

TEST(DesktopCalls, OpenFolderShowAndPowerOffAreRecorded) {
    Recording recording;
    Temp temp;
    const QString missing = temp.sub("new/folder");
    // The folder does not exist yet, so openFolder has to create it before asking the desktop to
    // open it.
    SystemHelpers::openFolder(missing);
    EXPECT_TRUE(QFileInfo(missing).isDir());
    SystemHelpers::openFolder("");
    temp.file("shown.png");
    SystemHelpers::showInExplorer(temp.sub("shown.png"));
    SystemHelpers::showInExplorer(temp.sub("gone.png"));
    SystemHelpers::showFilesInExplorer(temp.path, "a.png", "b.png");
    EXPECT_TRUE(SystemHelpers::shutdownComputer());
    const auto calls = recording.services->calls();
    // Six helper calls leave four records, because the empty folder path and the missing file
    // gone.png do not reach the desktop.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].kind, "openUrl");
    EXPECT_EQ(calls[0].args, QStringList{QUrl::fromLocalFile(missing).toString()});
    EXPECT_EQ(calls[1].kind, "showItems");
    EXPECT_EQ(calls[1].args, QStringList{temp.sub("shown.png")});
    EXPECT_EQ(calls[2].args, (QStringList{temp.sub("a.png"), temp.sub("b.png")}));
    EXPECT_EQ(calls[3].kind, "requestPowerOff");
    // The double now refuses, and shutdownComputer has to pass that answer on instead of reporting
    // success.
    recording.services->answer = false;
    EXPECT_FALSE(SystemHelpers::shutdownComputer());
}

namespace {

// Lower-case hex digest of the UTF-8 bytes, the form in which the link carries its h value.
QString Md5(const QString& text) {
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

TrackingLink::Context Context() {
    TrackingLink::Context context;
    context.version = "1.0";
    context.series = "S1";
    context.language = "de";
    return context;
}

}  // namespace

TEST(TrackingLinks, HandComputedLinks) {
    const QString base = QString(TrackingLink::kRedirectHost) + "/r/go.php?";
    {
        // A fragment after the first character: the marker goes before it.
        const QString jump = "https%3A%2F%2Fexample.org%2Fguide%3Fvivovu%3Dnvp-1.0-Guide-S1%26x%3D1%23intro";
        // Decoded, the jump target ends in guide?vivovu=nvp-1.0-Guide-S1&x=1#intro. The address
        // had no query, so the marker opens one with "?", the extra parameter follows with "&" and
        // the fragment stays last.
        const QString query = "an=nvp&cvs=1.0&cb=S1&lang=de&ev=licl&fui=Guide&eid=&jump=" + jump;
        // The digest covers the query from "an=" to the end of jump, without the host and script
        // before it or the "&h=" after it.
        EXPECT_EQ(TrackingLink::build(Context(), "Guide", "https://example.org/guide#intro", "x=1", "licl"),
                  base + query + "&h=" + Md5(query));
    }
    {
        // A "#" as the first character is not cut; an existing query gets "&".
        const QString jump = "%23top%3Fa%3Db%26vivovu%3Dnvp-1.0-Home";
        TrackingLink::Context context = Context();
        // An empty series leaves cb= without a value and also drops the last part of the marker,
        // so it ends in "Home" and not in "Home-S1".
        context.series.clear();
        const QString query = "an=nvp&cvs=1.0&cb=&lang=de&ev=&fui=Home&eid=&jump=" + jump;
        EXPECT_EQ(TrackingLink::build(context, "Home", "#top?a=b", "", ""),
                  base + query + "&h=" + Md5(query));
    }
    // An empty target gives an empty link, even with an extra parameter and an event present.
    EXPECT_TRUE(TrackingLink::build(Context(), "Guide", "", "x=1", "licl").isEmpty());
    TrackingLink::Context test = Context();
    // The test-team flag changes the script from go.php to go_preview.php, while the host and the
    // start of the query stay as they were.
    test.testTeam = true;
    EXPECT_TRUE(TrackingLink::build(test, "Guide", "https://example.org", "", "")
                    .startsWith(QString(TrackingLink::kRedirectHost) + "/r/go_preview.php?an=nvp"));
}

TEST(TrackingLinks, OpenWebLinkOpensNothingForAnEmptyTarget) {
    Recording recording;
    // The provider is shared by the whole process, so it is set to nullptr again at the end and
    // later tests do not inherit this context.
    TrackingLink::setContextProvider([] { return Context(); });
    openWebLink("Guide", "", "", "licl");
    EXPECT_TRUE(recording.services->calls().empty());
    openWebLink("Guide", "https://example.org/guide", "", "licl");
    const auto calls = recording.services->calls();
    ASSERT_EQ(calls.size(), 1u);
    // The expected link comes from the same builder and provider, so this shows that the link
    // reaches the desktop unchanged; its contents are checked in the test above.
    EXPECT_EQ(calls[0].args[0], buildTrackingLink("Guide", "https://example.org/guide", "", "licl"));
    TrackingLink::setContextProvider(nullptr);
}
