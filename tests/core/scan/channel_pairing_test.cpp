// Which files of a card are one recording's channels, by name and by folder.
#include "core/scan/channel_pairing.h"

#include <gtest/gtest.h>

using namespace wendax;

namespace {

// Case times are written in whole seconds and multiplied by this, so 160 and 161 end up
// 1'000'000'000 apart.
constexpr std::int64_t kSecond = 1'000'000'000LL;

// Left-out arguments mean no folder channel, time 0 and source 0, so the files of a case that
// gives neither times nor sources differ only by name and folder.
SChannelCandidate file(const char* name, std::optional<EChannel> folder = {}, std::int64_t mtimeSeconds = 0, int source = 0)
{
    return {QString::fromUtf8(name), source, folder, mtimeSeconds * kSecond};
}

// "main" for a recording of its own, else "<index of its recording>:<channel>".
std::vector<std::string> outcome(const std::vector<SChannelCandidate>& files, const CChannelPatterns& patterns = {})
{
    // mainOf and channel run parallel to files. A negative mainOf marks a recording of its own;
    // otherwise it is the position of the leading file in the list as passed in, so reordering a
    // case's files also changes the numbers it expects.
    const SChannelPairing p = PairChannels(files, patterns);
    std::vector<std::string> out;
    for (std::size_t i = 0; i < files.size(); ++i)
        out.push_back(p.mainOf[i] < 0 ? std::string("main")
                                      : std::to_string(p.mainOf[i]) + ":" + ChannelName(p.channel[i]).toStdString());
    return out;
}

using V = std::vector<std::string>;

} // namespace

// Positions show which file leads. In the two-letter case EF stands at 3, so ER before it becomes
// "3:rear", while PI finds no file of its own kind and stays "main". Equal names pair whatever
// their times (100, 500 and 900 seconds). Only a rear file with another name needs closeness: 161
// is one second from 160 and goes to file 1, 102 is two seconds from 100 and goes to file 0.
TEST(ChannelPairing, EachNamingOfTheDefaultsPairs)
{
    const struct {
        const char* what;
        std::vector<SChannelCandidate> files;
        V expected;
    } cases[] = {
        {"direction letter after the number, rear listed first",
         {file("20261216_081500_0001R"), file("20261216_081500_0001F"), file("20261216_081500_0001I")},
         {"1:rear", "main", "1:interior"}},
        {"direction letter after a time stamp", {file("2026_1216_081500F"), file("2026_1216_081500R")}, {"main", "0:rear"}},
        {"two-letter kinds pair within a kind only",
         {file("20261216_081500_NF"), file("20261216_081500_NR"), file("20261216_081500_ER"), file("20261216_081500_EF"),
          file("20261216_081500_PI")},
         {"main", "0:rear", "3:rear", "main", "main"}},
        {"-front / -back / -rear, any case",
         {file("drive-FRONT"), file("drive-back"), file("trip-rear"), file("trip-front")},
         {"main", "0:rear", "3:rear", "main"}},
        {"rear folder, same name", {file("clip", {}), file("CLIP", EChannel::Rear)}, {"main", "0:rear"}},
        {"front and rear folders, same name",
         {file("a", EChannel::Front, 100), file("a", EChannel::Rear, 500), file("a", EChannel::Interior, 900)},
         {"main", "0:rear", "0:interior"}},
        {"rear folder, other name, within two seconds (the closest)",
         {file("MOVI0001", {}, 100), file("MOVI0002", {}, 160), file("REAR0007", EChannel::Rear, 161),
          file("REAR0008", EChannel::Rear, 102)},
         {"main", "main", "1:rear", "0:rear"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(outcome(c.files), c.expected) << c.what;
}

// These cases sit just outside the pairing rules. 103 is three seconds from 100, one too many for
// a rear file with another name. The file b at 101 would be close enough to a, but a already has
// the rear file of its own name. X1R shares its stem with x1F regardless of case, yet x1R came
// first and took the place.
TEST(ChannelPairing, FilesWithoutTheirRecordingStayRecordings)
{
    const struct {
        const char* what;
        std::vector<SChannelCandidate> files;
        V expected;
    } cases[] = {
        {"a single-channel card: numbers end in digits", {file("20261216_081500_0001"), file("20261216_081600_0002")},
         {"main", "main"}},
        {"a rear file alone", {file("20261216_081500_0001F"), file("20261216_081500_0002R")}, {"main", "main"}},
        {"rear and interior without front: rear is the recording",
         {file("x_0001I"), file("x_0001R")}, {"1:interior", "main"}},
        {"two files of one channel: the second stays alone", {file("x1F"), file("x1R"), file("X1R")},
         {"main", "0:rear", "main"}},
        {"emergency and normal recordings never pair", {file("x1F", {}, 0, 0), file("x1R", {}, 0, 1)}, {"main", "main"}},
        {"rear folder: another name three seconds away", {file("a", {}, 100), file("b", EChannel::Rear, 103)},
         {"main", "main"}},
        {"rear folder: a recording has one rear",
         {file("a", {}, 100), file("a", EChannel::Rear, 100), file("b", EChannel::Rear, 101)}, {"main", "0:rear", "main"}},
        {"a front folder's file is never a channel", {file("a", {}, 100), file("a", EChannel::Front, 100)},
         {"main", "main"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(outcome(c.files), c.expected) << c.what;
    // paired counts the files attached to a recording, not the recordings: three files with one
    // leader give 2.
    EXPECT_EQ(PairChannels({file("x1F"), file("x1R"), file("x1I")}, {}).paired, 2);
}

TEST(ChannelPairing, PatternsComeFromTheSettingsText)
{
    const CChannelPatterns defaults;
    EXPECT_TRUE(defaults.Problems().isEmpty());
    // Folder names match regardless of case, and a single letter is enough. An ordinary recording
    // folder such as REC has no channel.
    EXPECT_EQ(defaults.FolderChannel(u"rear"), EChannel::Rear);
    EXPECT_EQ(defaults.FolderChannel(u"I"), EChannel::Interior);
    EXPECT_EQ(defaults.FolderChannel(u"REC"), std::nullopt);

    // A camera of one's own: "CAM-A"/"CAM-B" folders are not known, names are.
    const CChannelPatterns own = CChannelPatterns::FromText(QStringLiteral(
        "# comment\n\nname ^(?<stem>\\d+)\\.(?<ch>front|back)$\n"
        "name ^(unclosed\nname ^(?<stem>.*)$\nfolders Rear Sideways\nbogus line\nfolders Back\n"));
    // Rejected lines are reported in the order of the text, and the comment and the blank line are
    // not among them. One pattern does not compile, the other compiles but has no ch group. A bad
    // line does not stop the reading: "folders Back" after it still counts.
    EXPECT_EQ(own.Problems(), (QStringList{QStringLiteral("name ^(unclosed"), QStringLiteral("name ^(?<stem>.*)$"),
                                           QStringLiteral("folders Rear Sideways"), QStringLiteral("bogus line")}));
    // "folders Rear Sideways" is dropped as a whole, so its valid half, Rear, is not kept either.
    EXPECT_EQ(own.FolderNames(), QStringList{QStringLiteral("Back")});
    // Patterns from a text replace the defaults instead of adding to them, so 0001F and 0001R no
    // longer pair here.
    EXPECT_EQ(outcome({file("0001.front"), file("0001.back"), file("0001F"), file("0001R")}, own),
              (V{"main", "0:rear", "main", "main"}));
    EXPECT_EQ(outcome({file("0001F"), file("0001R")}, CChannelPatterns::FromText(QString())), (V{"main", "main"}));
}

// The scanner decides before the checks which files get no thumbnail yet:
// those that may become channels. No other file may become one, whichever
// files of the card are left out (broken, gone) before the pairing.
TEST(ChannelPairing, OnlyFilesThatMayBecomeChannelsArePaired)
{
    const struct {
        SChannelCandidate file;
        bool may;
    } named[] = {
        {file("x_0001R"), true},
        {file("x_0001I"), true},
        {file("x_0001F"), false},
        {file("clip", EChannel::Rear), true},
        {file("clip", EChannel::Front), false},
        {file("clip"), false},
        {file("d_0003F", EChannel::Rear), false}, // the name's channel wins over the folder's
    };
    for (const auto& n : named)
        EXPECT_EQ(MayBecomeChannel(n.file, {}), n.may) << n.file.baseName.toStdString();

    // Each group can change its leader when one file is missing. Without 20261216_081500_0001F,
    // for example, the rear file leads and the interior file attaches to it.
    const std::vector<SChannelCandidate> card = {
        file("20261216_081500_0001F"), file("20261216_081500_0001R"), file("20261216_081500_0001I"),
        file("x_0002I"), file("x_0002R"), // no front: the rear file leads
        file("y1F"), file("Y1F"), file("y1R"), // two front files of one stem
        file("a", {}, 100), file("a", EChannel::Rear, 100), file("b", EChannel::Rear, 101),
        file("c", EChannel::Front, 200), file("c", EChannel::Interior, 200), file("d_0003F", EChannel::Rear, 200),
        file("plain", {}, 300),
    };
    // The bound is inclusive: the 15 files give 16 rounds, and the last one erases nothing and
    // pairs the whole card.
    for (std::size_t left = 0; left <= card.size(); ++left) {
        std::vector<SChannelCandidate> files = card;
        if (left < card.size())
            files.erase(files.begin() + std::ptrdiff_t(left));
        const SChannelPairing p = PairChannels(files, {});
        // Without a single pair the loop below would check nothing and still pass.
        EXPECT_GT(p.paired, 0);
        for (std::size_t i = 0; i < files.size(); ++i) {
            // The check runs one way only. A file that may become a channel need not: x_0002R may,
            // but leads its recording while no front file exists.
            if (p.mainOf[i] >= 0) {
                EXPECT_TRUE(MayBecomeChannel(files[i], {})) << files[i].baseName.toStdString() << ", left out " << left;
            }
        }
    }
}
