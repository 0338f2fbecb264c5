// The interface as a German or a Chinese user meets it: the program's own main
// window playing a recording of a demo card, the export dialog (a span it
// must refuse to join, and a span exported with the overlay), the About and
// the Settings dialogs, with the language's catalogs installed as at start-up.
// Every text they show is read from inside: window titles, captions, tooltips,
// list entries, and what the panes paint (a paint device that keeps the
// texts drawn on it). A shown text that is English where the catalog has a
// translation for it fails, named; so does every text the code looked up
// under a context that the catalog does not file it under.
#include "core/settings_sandbox.h"
#include "core/settings_store.h"
#include "engine/engine_media.h"
#include "ui/dialogs/about_dlg.h"
#include "ui/dialogs/clip_export_dlg.h"
#include "ui/dialogs/keys_dlg.h"
#include "ui/dialogs/setting_dlg.h"
#include "ui/frame/app_translations.h"
#include "ui/frame/catalogs.h"
#include "ui/frame/main_frame.h"
#include "ui/panes/file_sel_view.h"
#include "ui/panes/movie_panel_view.h"
#include "ui/panes/pane_fixtures.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEngine>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextDocumentFragment>
#include <QTranslator>
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <set>

namespace wendax {
namespace {

// ------------------------------------------------------------ reading the texts

// Every lookup of a text, in whatever context and on whatever thread (the
// export runs on one of its own); answers nothing, so the catalogs installed
// before it answer as they would without it.
class CLookupRecorder : public QTranslator {
public:
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        if (source && *source) {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_lookups.insert({QString::fromUtf8(context), QString::fromUtf8(source)});
        }
        return {};
    }
    bool isEmpty() const override { return false; }
    std::set<std::pair<QString, QString>> lookups() const
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_lookups;
    }

private:
    mutable std::mutex m_mutex;
    mutable std::set<std::pair<QString, QString>> m_lookups;
};

// A paint engine that draws nothing and keeps the texts drawn, one entry per
// line: the pieces of one line (a change of font within it, Latin in
// Chinese text) are joined again.
class CTextEngine final : public QPaintEngine {
public:
    CTextEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    Type type() const override { return QPaintEngine::User; }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
    void drawPath(const QPainterPath&) override {}
    void drawRects(const QRectF*, int) override {}
    void drawRects(const QRect*, int) override {}
    void drawLines(const QLineF*, int) override {}
    void drawLines(const QLine*, int) override {}
    void drawEllipse(const QRectF&) override {}
    void drawEllipse(const QRect&) override {}
    void drawPoints(const QPointF*, int) override {}
    void drawPoints(const QPoint*, int) override {}
    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        const QPointF at = painter()->combinedTransform().map(p);
        if (!lines.isEmpty() && qAbs(at.y() - m_last.y()) < 0.5 && qAbs(at.x() - m_last.x()) < 2)
            lines.last() += item.text();
        else
            lines << item.text();
        m_last = painter()->combinedTransform().map(p + QPointF(item.width(), 0));
    }

    QStringList lines;

private:
    QPointF m_last;
};

class CTextDevice final : public QPaintDevice {
public:
    explicit CTextDevice(QSize size) : m_size(size) {}
    QPaintEngine* paintEngine() const override { return &m_engine; }
    QStringList lines() const { return m_engine.lines; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return m_size.width();
        case PdmHeight: return m_size.height();
        case PdmWidthMM: return m_size.width() * 254 / 960;
        case PdmHeightMM: return m_size.height() * 254 / 960;
        case PdmNumColors: return INT_MAX;
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    QSize m_size;
    mutable CTextEngine m_engine;
};

// A text where it was seen, to name it.
struct SShown {
    QString where;
    QString text;
};

QString plain(const QString& text)
{
    return Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
}

QString nameOf(const QWidget* w)
{
    QString name = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty())
        name += QStringLiteral(" \"%1\"").arg(w->objectName());
    return name;
}

// Widgets whose picture is not theirs to paint: a window of its own for the
// video, and OpenGL or Qt Quick surfaces (the map's web view).
bool paintsElsewhere(const QWidget* w)
{
    return w->testAttribute(Qt::WA_NativeWindow) || w->testAttribute(Qt::WA_PaintOnScreen) || w->inherits("QOpenGLWidget")
           || w->inherits("QQuickWidget");
}

// Everything the visible windows show: their titles, each visible widget's
// caption, tooltip and entries, and the lines it paints.
std::vector<SShown> shownTexts()
{
    std::vector<SShown> shown;
    const auto add = [&shown](const QWidget* w, const char* what, const QString& text) {
        if (!text.trimmed().isEmpty())
            shown.push_back({nameOf(w) + QStringLiteral(" (%1)").arg(QString::fromLatin1(what)), plain(text)});
    };
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        add(top, "window title", top->windowTitle());
        QList<QWidget*> widgets = top->findChildren<QWidget*>();
        widgets.prepend(top);
        for (QWidget* w : widgets) {
            if (!w->isVisible())
                continue;
            add(w, "tooltip", w->toolTip());
            add(w, "status tip", w->statusTip());
            if (auto* label = qobject_cast<QLabel*>(w))
                add(w, "text", label->text());
            if (auto* edit = qobject_cast<QLineEdit*>(w))
                add(w, "placeholder", edit->placeholderText());
            if (auto* box = qobject_cast<QGroupBox*>(w))
                add(w, "title", box->title());
            if (auto* combo = qobject_cast<QComboBox*>(w)) {
                for (int i = 0; i < combo->count(); ++i)
                    add(w, "entry", combo->itemText(i));
            }
            if (auto* view = qobject_cast<QAbstractItemView*>(w); view && view->model()) {
                for (int row = 0; row < view->model()->rowCount(); ++row) {
                    const QModelIndex index = view->model()->index(row, 0);
                    add(w, "entry", index.data(Qt::DisplayRole).toString());
                    add(w, "entry tooltip", index.data(Qt::ToolTipRole).toString());
                }
            }
            for (const QAction* action : w->actions()) {
                add(w, "action", action->text());
                add(w, "action tooltip", action->toolTip());
            }
            if (!paintsElsewhere(w) && !w->size().isEmpty()) {
                CTextDevice device(w->size());
                w->render(&device, QPoint(), QRegion(), QWidget::RenderFlags());
                add(w, "painted", device.lines().join(u'\n'));
            }
        }
    }
    return shown;
}

// ------------------------------------------------------------ judging them

// %1, %L1 or %n in a catalog text.
const QRegularExpression kPlaceholder(QStringLiteral("%(?:L?\\d+|n)"));

// A catalog text as a pattern for what the interface shows, its runs of
// white space as one space. A placeholder inside the text stands for a text
// that begins and ends with other than a space; one at its start or end only
// asks for such a character there, so that a match covers the catalog's own
// words and never the text put in around them.
QString shownPattern(const QString& text)
{
    const QString simple = text.simplified();
    QString pattern;
    qsizetype at = 0;
    for (const QRegularExpressionMatch& m : kPlaceholder.globalMatch(simple)) {
        if (m.capturedStart() == 0)
            pattern += QStringLiteral("(?<=\\S)");
        else if (m.capturedEnd() == simple.size())
            return pattern + QRegularExpression::escape(simple.mid(at, m.capturedStart() - at)) + QStringLiteral("(?=\\S)");
        else
            pattern += QRegularExpression::escape(simple.mid(at, m.capturedStart() - at)) + QStringLiteral("\\S(?:.*?\\S)?");
        at = m.capturedEnd();
    }
    if (at == 0)
        pattern += QStringLiteral("(?<![\\p{L}\\p{N}])");
    return pattern + QRegularExpression::escape(simple.mid(at)) + QStringLiteral("(?![\\p{L}\\p{N}])");
}

// The texts of one language's catalog, as patterns: the English ones that the
// catalog translates (those with a word of their own, not only placeholders
// and signs), and the translations that have a letter of their own (one of
// placeholders and signs only, such as "%1/%2", would pass for any text).
struct SLanguage {
    struct SEnglish {
        const test::SMessage* message;
        QRegularExpression pattern;
    };
    std::vector<test::SMessage> messages;
    std::vector<SEnglish> english;
    std::vector<QRegularExpression> translations;

    explicit SLanguage(const QString& language) : messages(test::readCatalog(test::catalogPath(language)))
    {
        static const QRegularExpression word(QStringLiteral("\\p{L}{3,}"));
        static const QRegularExpression letter(QStringLiteral("\\p{L}"));
        const auto pattern = [](const QString& text) {
            return QRegularExpression(shownPattern(text), QRegularExpression::DotMatchesEverythingOption);
        };
        for (const test::SMessage& m : messages) {
            if (QString(m.translation).remove(kPlaceholder).contains(letter))
                translations.push_back(pattern(m.translation));
            if (m.translation != m.source && QString(m.source).remove(kPlaceholder).contains(word))
                english.push_back({&m, pattern(m.source)});
        }
    }

    // The catalog entry whose English `text` shows, if any: a part of it that
    // reads as that entry's source and lies within no part that reads as a
    // translation (the longest such part, when there are several).
    const test::SMessage* englishIn(const QString& text) const
    {
        const QString simple = text.simplified();
        const auto translated = [&](const QRegularExpressionMatch& part) {
            return std::any_of(translations.begin(), translations.end(), [&](const QRegularExpression& t) {
                for (const QRegularExpressionMatch& m : t.globalMatch(simple)) {
                    if (m.capturedStart() <= part.capturedStart() && m.capturedEnd() >= part.capturedEnd())
                        return true;
                }
                return false;
            });
        };
        const test::SMessage* found = nullptr;
        qsizetype longest = 0;
        for (const SEnglish& e : english) {
            for (const QRegularExpressionMatch& part : e.pattern.globalMatch(simple)) {
                if (part.capturedLength() > longest && !translated(part)) {
                    found = e.message;
                    longest = part.capturedLength();
                }
            }
        }
        return found;
    }
};

// What the interface showed, each text once, with the first moment it showed.
class CShownLog {
public:
    void look(const char* moment)
    {
        for (SShown& s : shownTexts())
            m_seen.try_emplace({std::move(s.where), std::move(s.text)}, moment);
    }
    const std::map<std::pair<QString, QString>, const char*>& seen() const { return m_seen; }

    // Fails on each text that is English where the catalog translates it.
    void expectNoEnglish(const SLanguage& language) const
    {
        for (const auto& [shown, moment] : m_seen) {
            if (const test::SMessage* m = language.englishIn(shown.second))
                ADD_FAILURE() << moment << ": " << shown.first.toStdString() << " shows \"" << shown.second.toStdString()
                              << "\" in English; the catalog translates " << test::describe(*m) << " as \""
                              << m->translation.toStdString() << "\"";
        }
    }

private:
    std::map<std::pair<QString, QString>, const char*> m_seen;
};

// Fails on each lookup of a text that the catalog files under another
// context only, or that it lacks in a context of the program's own.
void expectLookupsFiled(const SLanguage& language, const CLookupRecorder& recorder)
{
    std::map<QString, QStringList> contextsOf;
    std::set<std::pair<QString, QString>> filed;
    std::set<QString> ownContexts;
    static const QRegularExpression qtContext(QStringLiteral("^Q[A-Z]"));
    for (const test::SMessage& m : language.messages) {
        contextsOf[m.source] << m.context;
        filed.insert({m.context, m.source});
        if (!qtContext.match(m.context).hasMatch())
            ownContexts.insert(m.context);
    }
    for (const auto& [context, source] : recorder.lookups()) {
        if (filed.count({context, source}))
            continue;
        if (const auto it = contextsOf.find(source); it != contextsOf.end())
            ADD_FAILURE() << "the code looks up \"" << source.toStdString() << "\" under the context \"" << context.toStdString()
                          << "\", the catalog files it under " << it->second.join(QStringLiteral(", ")).toStdString();
        else if (ownContexts.count(context))
            ADD_FAILURE() << "the code looks up \"" << source.toStdString() << "\" under the context \"" << context.toStdString()
                          << "\", the catalog lacks it";
    }
}

// ------------------------------------------------------------ the interface

// A card of one drive of one recording a little over a minute long, so that
// the G-sensor graph has its minute mark.
QString minuteCard()
{
    static QTemporaryDir dir;
    static const bool made = test::runProcess(test::binDir() + QStringLiteral("/wendax-democard"),
        {QStringLiteral("--out"), dir.path(), QStringLiteral("--drives"), QStringLiteral("1"), QStringLiteral("--videos-per-drive"),
         QStringLiteral("1"), QStringLiteral("--seconds"), QStringLiteral("65"), QStringLiteral("--size"), QStringLiteral("64x48"),
         QStringLiteral("--fps"), QStringLiteral("2"), QStringLiteral("--emergency"), QStringLiteral("0"), QStringLiteral("--broken"),
         QStringLiteral("0"), QStringLiteral("--quiet")}).exitCode == 0;
    return made ? dir.path() : QString();
}

class InterfaceLanguage : public test::PaneTest, public ::testing::WithParamInterface<std::string> {
protected:
    void SetUp() override
    {
        RenderSettings() = SRenderSettings{};
        g_bFullScreen = 0;
        ASSERT_FALSE(InstallTranslations(QLocale(language()), true).program.isEmpty());
        // After the catalogs: asked first, it sees every lookup.
        QCoreApplication::installTranslator(&m_recorder);
    }
    void TearDown() override
    {
        QCoreApplication::removeTranslator(&m_recorder);
        InstallTranslations(QLocale::c());
        QLocale::setDefault(QLocale::system());
    }

    QString language() const { return QString::fromStdString(GetParam()); }

    CLookupRecorder m_recorder;
    QTemporaryDir m_out;
};

std::vector<std::string> catalogLanguages()
{
    std::vector<std::string> languages;
    for (const QString& language : CatalogLanguages())
        languages.push_back(language.toStdString());
    return languages;
}

} // namespace

TEST_P(InterfaceLanguage, EveryTextShownIsInTheLanguage)
{
    const SLanguage language{this->language()};
    const QString card = minuteCard();
    ASSERT_FALSE(card.isEmpty()) << "the demo card could not be made";
    const QStringList recordings = QDir(card + QStringLiteral("/REC")).entryList({QStringLiteral("*.MOV")}, QDir::Files);
    ASSERT_EQ(recordings.size(), 1);

    // As the program starts on a recording: its folder is the one scanned.
    const QString folder = card + QStringLiteral("/REC");
    ReadSourcePaths();
    ASSERT_TRUE(WriteSourcePaths(folder, folder));
    SPaneFactory panes = DefaultPaneFactory();
    panes.fileSel = [folder](QWidget* parent) { return new CXRKFileSelView(parent, folder); };
    CMainFrame frame(panes);
    frame.OpenPath(folder + u'/' + recordings.first());
    frame.resize(1280, 760);
    frame.show();
    auto* panel = dynamic_cast<CXRKMoviePanelView*>(frame.GetPane(kLayoutPanel));
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(test::waitFor([&] { return panel->Engine()->IsOpen() && panel->Controller().SeekPos() >= 1; }, 60000));
    CShownLog shown;
    shown.look("main window");
    // The walk reaches what the panes paint: the graph's minute mark.
    const QString minuteMark = QCoreApplication::translate("wendax::CXRKMovieInfoView", "%1min").arg(1);
    EXPECT_TRUE(std::any_of(shown.seen().begin(), shown.seen().end(),
                            [&](const auto& s) { return s.first.second.contains(minuteMark); }))
        << minuteMark.toStdString();

    {
        CAboutDlg about(&frame);
        about.show();
        shown.look("About dialog");
    }
    {
        CSettingDlg::SHost host;
        host.sourcePath = [card] { return card; };
        CSettingDlg settings(host, &frame);
        settings.show();
        shown.look("Settings dialog");
    }
    {
        CKeysDlg keys(&frame);
        keys.show();
        shown.look("keys window");
    }

    // Two recordings of other formats: the export says why it cannot join them.
    {
        SClipRequest span;
        span.videos = {test::EngineMedia().h264AacMov, test::EngineMedia().mjpegPcmMov};
        span.from = 1;
        span.to = 2;
        span.toVideo = 1;
        CClipExportDlg dialog(span, &frame);
        dialog.show();
        // Until the key frame the copy starts at is found, the note says "at or before".
        const QString firstNote = dialog.NoteLabel()->text();
        ASSERT_TRUE(test::waitFor([&] { return dialog.NoteLabel()->text() != firstNote; }, 30000));
        shown.look("export dialog");
        dialog.TargetEdit()->setText(m_out.filePath(QStringLiteral("joined.mov")));
        bool finished = false;
        QObject::connect(&dialog, &CClipExportDlg::exportFinished, [&] { finished = true; });
        dialog.ExportButton()->click();
        ASSERT_TRUE(test::waitFor([&] { return finished; }, 60000));
        EXPECT_EQ(dialog.Result().outcome, SClipResult::InputError);
        shown.look("export refused");
    }
    // One recording without telemetry, exported with the overlay.
    {
        SClipRequest span;
        span.videos = {test::EngineMedia().h264AacMov};
        span.from = 1;
        span.to = 2;
        CClipExportDlg dialog(span, &frame);
        dialog.show();
        dialog.OverlayBox()->setChecked(true);
        dialog.TargetEdit()->setText(m_out.filePath(QStringLiteral("overlay.mp4")));
        shown.look("export with the overlay");
        bool finished = false;
        QObject::connect(&dialog, &CClipExportDlg::exportFinished, [&] { finished = true; });
        dialog.ExportButton()->click();
        ASSERT_TRUE(test::waitFor([&] { return finished; }, 120000));
        EXPECT_EQ(dialog.Result().outcome, SClipResult::Done) << dialog.Result().error.UserText().toStdString();
        shown.look("exported with the overlay");
    }
    shown.expectNoEnglish(language);
    expectLookupsFiled(language, m_recorder);
    frame.DestroyWindow();
}

INSTANTIATE_TEST_SUITE_P(Catalogs, InterfaceLanguage, ::testing::ValuesIn(catalogLanguages()),
                         [](const ::testing::TestParamInfo<std::string>& param) {
                             return QString::fromStdString(param.param).remove(u'_').toStdString();
                         });

} // namespace wendax
