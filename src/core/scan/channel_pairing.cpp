/*
 * Groups the per-camera files of one recording by their names, sub-folders and file times, without
 * opening any of them. FromText turns pattern text into name expressions and folder words;
 * PairChannels then makes two passes, first over groups of matching names, then over files from
 * rear and interior folders that matched no name entry. Both passes share a bit mask per recording
 * of the channels it already has, and the second builds its list of recordings from what the first
 * settled, so their order matters. MayBecomeChannel applies the same precedence to a single file
 * and has to change together with PairChannels.
 */
#include "core/scan/channel_pairing.h"

#include <QHash>
#include <algorithm>
#include <map>
#include <tuple>

namespace wendax {

namespace {

// Two seconds in nanoseconds: channels of one recording start together, so
// their files are closed within a moment of each other.
constexpr std::int64_t kSameTimeNs = 2'000'000'000LL;

// Entries are tried from top to bottom. "20261216_081500_0001R" matches the first with the stem
// "20261216_081500_0001", while a name ending in "_NF" fails it, because a digit must precede the
// letter, and is caught by the second.
const char kDefaultPatterns[] =
    "# a direction letter after the number or time stamp: 20261216_081500_0001F, _0001R, _0001I\n"
    "name ^(?<stem>.*\\d)(?<ch>[FRI])$\n"
    "# a recording kind (N normal, E event, P parking) and the direction: _NF, _NR, _NI\n"
    "name ^(?<stem>.*_[NEP])(?<ch>[FRI])$\n"
    "# -front, -back or -rear, -interior\n"
    "name ^(?<stem>.+)-(?<ch>front|back|rear|interior)$\n"
    "folders Front F Rear R Interior I\n";

// Front is 0, Rear 1, Interior 2. The value is both the sort rank that puts a front file at the
// head of its group and the bit position in the masks of taken channels, so reordering the enum
// changes which file leads.
int order(EChannel c) { return int(c); }

} // namespace

QString ChannelName(EChannel channel)
{
    switch (channel) {
    case EChannel::Front:
        return QStringLiteral("front");
    case EChannel::Rear:
        return QStringLiteral("rear");
    case EChannel::Interior:
        return QStringLiteral("interior");
    }
    return {};
}

std::optional<EChannel> ChannelFromWord(QStringView word)
{
    const QString w = word.toString().toCaseFolded();
    if (w == u"f" || w == u"front")
        return EChannel::Front;
    if (w == u"r" || w == u"rear" || w == u"back")
        return EChannel::Rear;
    if (w == u"i" || w == u"interior")
        return EChannel::Interior;
    return std::nullopt;
}

CChannelPatterns::CChannelPatterns() { *this = FromText(DefaultText()); }

QString CChannelPatterns::DefaultText() { return QString::fromLatin1(kDefaultPatterns); }

CChannelPatterns CChannelPatterns::FromText(const QString& text)
{
    // The default constructor calls this function, so the object must come from the tag
    // constructor; a plain default construction here would recurse without end.
    CChannelPatterns p{SEmpty{}};
    for (const QString& raw : text.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const qsizetype space = line.indexOf(u' ');
        // With no space in the line, indexOf gives -1 and left(-1) returns the whole line, so a
        // bare "name" still counts as the keyword and then fails for lack of groups.
        const QString keyword = line.left(space);
        const QString rest = space < 0 ? QString() : line.mid(space + 1).trimmed();
        if (keyword == u"name") {
            QRegularExpression re(rest, QRegularExpression::CaseInsensitiveOption);
            const QStringList groups = re.namedCaptureGroups();
            if (re.isValid() && groups.contains(QStringLiteral("stem")) && groups.contains(QStringLiteral("ch"))) {
                re.optimize();
                p.m_names.push_back(std::move(re));
                continue;
            }
        } else if (keyword == u"folders") {
            bool ok = !rest.isEmpty();
            const QStringList folders = rest.split(u' ', Qt::SkipEmptyParts);
            // One unknown word rejects the whole line: "Front Side" adds neither folder.
            for (const QString& folder : folders)
                ok = ok && ChannelFromWord(folder).has_value();
            if (ok) {
                p.m_folders += folders;
                continue;
            }
        }
        p.m_problems.push_back(line);
    }
    return p;
}

std::optional<CChannelPatterns::SNameMatch> CChannelPatterns::MatchName(const QString& baseName) const
{
    for (std::size_t i = 0; i < m_names.size(); ++i) {
        const QRegularExpressionMatch m = m_names[i].match(baseName);
        if (!m.hasMatch())
            continue;
        const std::optional<EChannel> channel = ChannelFromWord(m.capturedView(u"ch"));
        const QString stem = m.captured(u"stem");
        // A matching expression still has to yield a known channel word and a non-empty stem;
        // otherwise the later entries get their turn. The stem is case-folded so that names
        // differing only in case fall into one group.
        if (channel && !stem.isEmpty())
            return SNameMatch{int(i), stem.toCaseFolded(), *channel};
    }
    return std::nullopt;
}

std::optional<EChannel> CChannelPatterns::FolderChannel(QStringView folderName) const
{
    // Only listed folders count, even if the word itself is known: with the default list a folder
    // called "back" gives no channel.
    for (const QString& folder : m_folders)
        if (folder.compare(folderName, Qt::CaseInsensitive) == 0)
            return ChannelFromWord(folder);
    return std::nullopt;
}

SChannelPairing PairChannels(const std::vector<SChannelCandidate>& files, const CChannelPatterns& patterns)
{
    const std::size_t n = files.size();
    SChannelPairing out;
    out.mainOf.assign(n, -1);
    out.channel.assign(n, EChannel::Front);
    std::vector<std::optional<CChannelPatterns::SNameMatch>> names(n);
    std::vector<unsigned> taken(n, 0); // channels a recording has, one bit each
    const auto bit = [](EChannel c) { return 1u << order(c); };
    const auto join = [&](std::size_t channel, std::size_t main, EChannel kind) {
        out.mainOf[channel] = int(main);
        out.channel[channel] = kind;
        taken[main] |= bit(kind);
        ++out.paired;
    };

    // Names: the files with the same stem under one entry, in one source.
    std::map<std::tuple<int, int, QString>, std::vector<std::size_t>> groups;
    for (std::size_t i = 0; i < n; ++i) {
        names[i] = patterns.MatchName(files[i].baseName);
        if (names[i]) {
            out.channel[i] = names[i]->channel;
            // The pattern index is part of the key, so equal stems found by different entries stay
            // apart.
            groups[{files[i].source, names[i]->pattern, names[i]->stem}].push_back(i);
        } else if (files[i].folderChannel) {
            out.channel[i] = *files[i].folderChannel;
        }
    }
    for (auto& [key, members] : groups) {
        if (members.size() < 2)
            continue;
        // The lowest channel leads: front if there is one, else rear, else interior. Stability
        // keeps input order among files of the same channel, which makes the choice between
        // duplicates predictable.
        std::stable_sort(members.begin(), members.end(),
                         [&](std::size_t a, std::size_t b) { return order(out.channel[a]) < order(out.channel[b]); });
        const std::size_t main = members.front();
        taken[main] |= bit(out.channel[main]);
        for (std::size_t k = 1; k < members.size(); ++k) {
            const EChannel c = out.channel[members[k]];
            // A second file of a channel already taken is not joined and stays a recording of its
            // own. With two fronts and one rear, the first front gets the rear and the second
            // front stands alone.
            if (!(taken[main] & bit(c)))
                join(members[k], main, c);
        }
    }

    // Folders: a rear or interior file joins the recording of its name, else
    // the one closed within two seconds of it. Recordings are the files that
    // are not channels themselves (front folder, the folder itself).
    const auto isRecording = [&](std::size_t j) {
        // A named file counts if it is a front or leads a group, which its non-zero mask shows; a
        // lone named rear file does not. The folder pass joins only unnamed rear and interior
        // files, which never qualify here, so the lists built below stay valid while it runs.
        return out.mainOf[j] < 0 && (names[j] ? out.channel[j] == EChannel::Front || taken[j] != 0
                                              : files[j].folderChannel.value_or(EChannel::Front) == EChannel::Front);
    };
    QHash<QString, std::vector<std::size_t>> byName;
    std::vector<std::size_t> byTime;
    for (std::size_t j = 0; j < n; ++j) {
        if (!isRecording(j))
            continue;
        byName[QString::number(files[j].source) + u'/' + files[j].baseName.toCaseFolded()].push_back(j);
        byTime.push_back(j);
    }
    std::sort(byTime.begin(), byTime.end(), [&](std::size_t a, std::size_t b) { return files[a].mtimeNs < files[b].mtimeNs; });
    for (std::size_t i = 0; i < n; ++i) {
        const std::optional<EChannel> c = files[i].folderChannel;
        // A name match outranks the folder: a file named as front but lying in a rear folder is
        // left alone here.
        if (names[i] || !c || *c == EChannel::Front || out.mainOf[i] >= 0)
            continue;
        std::optional<std::size_t> best;
        // Several recordings can share a name, for example with different extensions; the first
        // one still lacking this channel is taken.
        for (const std::size_t j : byName.value(QString::number(files[i].source) + u'/' + files[i].baseName.toCaseFolded()))
            if (!(taken[j] & bit(*c))) {
                best = j;
                break;
            }
        if (!best) {
            // Binary search for the start of the time window, which depends on byTime being sorted
            // by file time.
            const auto from = std::lower_bound(byTime.begin(), byTime.end(), files[i].mtimeNs - kSameTimeNs,
                                               [&](std::size_t j, std::int64_t t) { return files[j].mtimeNs < t; });
            // One more than the limit, so a gap of exactly two seconds is still accepted. For a
            // file at 10.0 s and recordings at 9.2 s and 11.5 s, the gaps are 0.8 and 1.5, and the
            // first wins unless its channel is taken.
            std::int64_t bestGap = kSameTimeNs + 1;
            for (auto it = from; it != byTime.end() && files[*it].mtimeNs <= files[i].mtimeNs + kSameTimeNs; ++it) {
                const std::int64_t gap = std::abs(files[*it].mtimeNs - files[i].mtimeNs);
                if (files[*it].source == files[i].source && !(taken[*it] & bit(*c)) && gap < bestGap) {
                    best = *it;
                    bestGap = gap;
                }
            }
        }
        if (best)
            join(i, *best, *c);
    }
    return out;
}

bool MayBecomeChannel(const SChannelCandidate& file, const CChannelPatterns& patterns)
{
    // As PairChannels reads them: a name entry's channel before the folder's,
    // and only the front file of a name group leads it.
    if (const std::optional<CChannelPatterns::SNameMatch> name = patterns.MatchName(file.baseName))
        return name->channel != EChannel::Front;
    return file.folderChannel.value_or(EChannel::Front) != EChannel::Front;
}

} // namespace wendax
