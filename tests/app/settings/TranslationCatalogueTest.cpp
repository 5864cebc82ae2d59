// The interface catalogues against the texts of the source tree: Qt's lupdate extracts every
// translatable text afresh (tr, QCoreApplication::translate, QT_TRANSLATE_NOOP and the rest) into a
// temporary catalogue, and each offered language's catalogue must carry a finished, non-empty
// translation of every one with the same placeholders; the catalogues compiled into the program
// must give those translations.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTranslator>
#include <QXmlStreamReader>

#include "src/app/settings/CLanguage.h"

namespace {

struct Message {
    QString context;
    QString source;
    bool numerus = false;
    QString type;       // "unfinished", "vanished", "obsolete" or empty (finished)
    QStringList forms;  // the translation, or its plural forms
};

using Key = QPair<QString, QString>;  // context, source

// A catalogue read with Qt's XML reader; an unreadable file gives no message and an error text.
QMap<Key, Message> readCatalogue(const QString& path, QString* error) {
    QMap<Key, Message> messages;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = "cannot open " + path;
        return messages;
    }
    QXmlStreamReader xml(&file);
    QString context;
    Message message;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) {
            if (xml.isEndElement() && xml.name() == QLatin1String("message"))
                messages.insert({message.context, message.source}, message);
            continue;
        }
        const auto name = xml.name();
        if (name == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (name == QLatin1String("message")) {
            message = Message{};
            message.context = context;
            message.numerus = xml.attributes().value("numerus") == QLatin1String("yes");
        } else if (name == QLatin1String("source")) {
            message.source = xml.readElementText();
        } else if (name == QLatin1String("translation")) {
            message.type = xml.attributes().value("type").toString();
            if (!message.numerus) message.forms << xml.readElementText();
        } else if (name == QLatin1String("numerusform")) {
            message.forms << xml.readElementText();
        }
    }
    if (xml.hasError()) *error = path + ": " + xml.errorString();
    return messages;
}

QString sourceRoot() {
    return QStringLiteral(PM_SOURCE_DIR);
}

// The folders whose texts the program shows: every top-level folder of the tree but those that
// ship no window text (the rule of scripts/update-translations.sh).
QStringList scannedFolders() {
    static const QSet<QString> skipped = {"tests", "bench", "tools", "docs", "scripts", "models", "cmake"};
    QStringList folders;
    for (const QString& name : QDir(sourceRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!skipped.contains(name) && !name.startsWith("build") && !name.startsWith('.')) folders << name;
    }
    return folders;
}

// The texts of the source tree as lupdate finds them now.
QMap<Key, Message> extractSourceTexts(QString* error) {
    QTemporaryDir dir;
    const QString out = dir.filePath("fresh.ts");
    QProcess lupdate;
    lupdate.setWorkingDirectory(sourceRoot());
    lupdate.setProcessChannelMode(QProcess::MergedChannels);
    lupdate.start(QStringLiteral(PM_LUPDATE), QStringList{"-silent", "-recursive", "-extensions", "cpp,h",
                                                          "-locations", "none", "-no-obsolete", "-I", "."}
                                                  << scannedFolders() << QStringList{"-ts", out});
    if (!lupdate.waitForFinished(120000) || lupdate.exitCode() != 0) {
        *error = "lupdate failed: " + QString::fromLocal8Bit(lupdate.readAll());
        return {};
    }
    return readCatalogue(out, error);
}

// %1 ... %99 and %n, in order of the text (compared as sorted lists: a translation may reorder).
QStringList placeholders(const QString& text) {
    QStringList found;
    static const QRegularExpression pattern(QStringLiteral("%(\\d+|n)"));
    for (auto it = pattern.globalMatch(text); it.hasNext();) found << it.next().captured(0);
    found.sort();
    return found;
}

// The codes of the languages the interface offers (Settings > Language).
QStringList offeredCodes() {
    QStringList codes;
    CLanguage* language = CLanguage::getInstance();
    for (const QString& name : language->getLanguageList()) codes << language->nameToCode(name);
    return codes;
}

QString cataloguePath(const QString& code) {
    return sourceRoot() + "/src/app/app/translations/GUI_NuvrelUI_" + code + ".ts";
}

class Catalogues : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        QString error;
        sFresh = new QMap<Key, Message>(extractSourceTexts(&error));
        sError = new QString(error);
    }
    static void TearDownTestSuite() {
        delete sFresh;
        delete sError;
    }
    static QMap<Key, Message>* sFresh;
    static QString* sError;
};

QMap<Key, Message>* Catalogues::sFresh = nullptr;
QString* Catalogues::sError = nullptr;

TEST_F(Catalogues, TheExtractionFindsTheWindowTexts) {
    ASSERT_TRUE(sError->isEmpty()) << sError->toStdString();
    // Texts reached through each kind of marking: a widget's tr, a QCoreApplication::translate
    // call, a QT_TRANSLATE_NOOP table and a plural form.
    EXPECT_TRUE(sFresh->contains({"MainHeadWidget", "Add Images"}));
    EXPECT_TRUE(sFresh->contains({"KitServices", "The page could not be opened."}));
    EXPECT_TRUE(sFresh->contains({"CGlobal", "300 DPI"}));
    EXPECT_TRUE(sFresh->contains({"CNuvrelApp", "Detail Enhancement"}));
    const Message countdown =
        sFresh->value({"CExpProcessWidget", "The computer will shut down in %n seconds."});
    EXPECT_TRUE(countdown.numerus);
    EXPECT_GT(sFresh->size(), 400);
}

TEST_F(Catalogues, EveryOfferedLanguageTranslatesEveryTextWithItsPlaceholders) {
    ASSERT_TRUE(sError->isEmpty()) << sError->toStdString();
    const QStringList codes = offeredCodes();
    ASSERT_EQ(codes.size(), 10);
    for (const QString& code : codes) {
        SCOPED_TRACE(code.toStdString());
        QString error;
        const QMap<Key, Message> catalogue = readCatalogue(cataloguePath(code), &error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        QStringList faults;
        for (const Message& fresh : *sFresh) {
            const QString where = fresh.context + " \"" + fresh.source + "\"";
            const auto found = catalogue.constFind({fresh.context, fresh.source});
            if (found == catalogue.cend()) {
                faults << "missing: " + where;
                continue;
            }
            if (!found->type.isEmpty()) faults << found->type + ": " + where;
            if (found->numerus != fresh.numerus) faults << "plural forms differ: " + where;
            if (found->forms.isEmpty()) faults << "no translation: " + where;
            for (const QString& form : found->forms) {
                if (form.trimmed().isEmpty()) faults << "empty: " + where;
                if (placeholders(form) != placeholders(fresh.source))
                    faults << "placeholders differ: " + where + " -> \"" + form + "\"";
            }
        }
        EXPECT_TRUE(faults.isEmpty()) << faults.size() << " faults:\n  " << faults.join("\n  ").toStdString();
    }
}

TEST_F(Catalogues, TheCompiledCataloguesInTheProgramGiveTheTranslations) {
    for (const QString& code : offeredCodes()) {
        SCOPED_TRACE(code.toStdString());
        QTranslator translator;
        // Where the program loads it from at start-up.
        ASSERT_TRUE(translator.load(QString(":/translations/GUI_NuvrelUI_%1.qm").arg(code)));
        QString error;
        const QMap<Key, Message> catalogue = readCatalogue(cataloguePath(code), &error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        int wrong = 0;
        for (const Message& message : catalogue) {
            const QByteArray context = message.context.toUtf8(), source = message.source.toUtf8();
            if (message.numerus) {
                for (int n : {1, 2, 5, 21}) {
                    const QString got = translator.translate(context, source, nullptr, n);
                    if (!message.forms.contains(got) && ++wrong < 5)
                        ADD_FAILURE()
                            << message.source.toStdString() << " n=" << n << ": " << got.toStdString();
                }
            } else if (translator.translate(context, source) != message.forms.value(0) && ++wrong < 5) {
                ADD_FAILURE() << message.source.toStdString() << ": "
                              << translator.translate(context, source).toStdString();
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

}  // namespace
