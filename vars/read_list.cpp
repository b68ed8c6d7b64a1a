#include "vars/address.h"
#include "vars/lists.h"

#include <algorithm>
#include <array>
#include <unordered_set>

namespace vars {

namespace {

// Block sizes past anything a frame carries behave as this one; it keeps 8 * B in range.
constexpr long long kMaxBlockSize = 1 << 24;

long long ceilDiv(long long a, long long b) {
    return a / b + (a % b != 0 ? 1 : 0);
}

// Group list of an area type in single-station mode: the two views of one area share a group.
int groupOf(int areaType) {
    static constexpr int kGroups[12] = {2, 3, 4, 5, 0, 1, 2, 3, 4, 5, 6, 7};
    return kGroups[areaType];
}

// One block of a group list before merging: its range and the variable it came from, whose
// area type and texts the entry takes if the block opens one.
struct Range {
    int32_t address;
    int32_t count;
    int32_t def;
};

void sortByAddress(std::vector<Range> &list) {
    // Stable: of two ranges at one address the one listed first opens the block.
    std::stable_sort(list.begin(), list.end(),
                     [](const Range &a, const Range &b) { return a.address < b.address; });
}

// Builds readList entries from the template and the variables' own fields.
class EntryMaker {
public:
    EntryMaker(const QList<ReadVarDef *> &defs, const VarInfo &tmpl) : defs_(defs), tmpl_(tmpl) {}
    VarInfo make(const Range &r) const {
        const ReadVarDef &def = *defs_[r.def];
        VarInfo e = tmpl_;
        e.areaType = def.areaType;
        e.addressText = def.addressText;
        e.auxText = def.auxText;
        e.address = r.address;
        e.count = r.count;
        return e;
    }

private:
    const QList<ReadVarDef *> &defs_;
    const VarInfo &tmpl_;
};

// Merges sorted word ranges into blocks of at most B words; gaps inside a block are read along.
void mergeWords(std::vector<VarInfo> &out, const std::vector<Range> &group, long long B,
                const EntryMaker &maker) {
    if (group.empty())
        return;
    out.push_back(maker.make(group[0]));
    long long S = group[0].address;
    long long C = group[0].count;
    for (size_t k = 1; k < group.size(); ++k) {
        const long long a = group[k].address;
        const long long n = group[k].count;
        if (a < S + C && a + n <= S + C)
            continue; // already covered
        const long long span = a + n - S;
        if (span <= B) {
            out.back().count = static_cast<int32_t>(span);
            C = span;
        } else {
            out.push_back(maker.make(group[k]));
            S = a;
            C = n;
        }
    }
}

// A flag range (first flag, number of flags) as read units: the group of eight that holds the
// first flag, and the number of groups up to the last one.
Range toFlagGroups(Range r) {
    const long long a = r.address;
    const long long n = r.count;
    r.address = static_cast<int32_t>((a / 8) * 8);
    r.count = static_cast<int32_t>(ceilDiv(a % 8 + n, 8));
    return r;
}

// Merges sorted flag ranges (in flags) into blocks of groups spanning at most 8 * B flags.
void mergeFlags(std::vector<VarInfo> &out, const std::vector<Range> &group, long long B,
                const EntryMaker &maker) {
    if (group.empty())
        return;
    const Range first = toFlagGroups(group[0]);
    out.push_back(maker.make(first));
    long long S = first.address;
    long long C = first.count;
    for (size_t k = 1; k < group.size(); ++k) {
        const long long a = group[k].address;
        const long long n = group[k].count;
        if (a < S + 8 * C && a + n <= S + 8 * C)
            continue;
        const long long span = a + n - S;
        if (span <= 8 * B) {
            C = ceilDiv(span, 8);
            out.back().count = static_cast<int32_t>(C);
        } else {
            const Range e = toFlagGroups(group[k]);
            out.push_back(maker.make(e));
            S = e.address;
            C = e.count;
        }
    }
}

struct BlockKey {
    int32_t station, areaType, address, count;
    bool operator==(const BlockKey &o) const {
        return station == o.station && areaType == o.areaType && address == o.address &&
               count == o.count;
    }
};
struct BlockKeyHash {
    size_t operator()(const BlockKey &k) const {
        uint64_t h = 1469598103934665603ull;
        for (int32_t v : {k.station, k.areaType, k.address, k.count})
            h = (h ^ static_cast<uint32_t>(v)) * 1099511628211ull;
        return static_cast<size_t>(h);
    }
};

void rebuildMultiStation(std::vector<VarInfo> &out, const QList<ReadVarDef *> &defs, VarInfo &tmpl,
                         long long B) {
    std::unordered_set<BlockKey, BlockKeyHash> listed;
    for (const ReadVarDef *def : defs) {
        if (!def || def->length < 0)
            continue;
        const int v = convertAddress(def->areaType, def->addressText);
        if (v < 0)
            continue;
        tmpl.station = def->station;
        tmpl.areaType = def->areaType;
        tmpl.addressText = def->addressText;
        tmpl.auxText = def->auxText;
        const long long n = def->length;
        long long start, units, step;
        if (def->areaType <= 3) {
            // Always one word more than the whole quotient, also on a word boundary.
            start = v / 16;
            units = (v % 16 + n) / 16 + 1;
            step = B;
        } else if (def->areaType <= 5) {
            start = (v / 8) * 8;
            units = (v % 8 + n) / 8 + 1;
            step = 8 * B;
        } else {
            start = v;
            units = n;
            step = B;
        }
        cutBlocks(start, units, B, step, [&](int32_t address, int32_t count) {
            if (listed.insert({tmpl.station, tmpl.areaType, address, count}).second) {
                tmpl.address = address;
                tmpl.count = count;
                out.push_back(tmpl);
            }
        });
    }
}

void rebuildSingleStation(std::vector<VarInfo> &out, const QList<ReadVarDef *> &defs, VarInfo &tmpl,
                          long long B, int defaultStation) {
    std::array<std::vector<Range>, 8> groups;
    for (int i = 0; i < defs.size(); ++i) {
        const ReadVarDef *def = defs[i];
        if (!def || def->length < 0 || def->areaType > 11)
            continue;
        const int v = convertAddress(def->areaType, def->addressText);
        if (v < 0)
            continue;
        const long long n = def->length;
        std::vector<Range> &group = groups[groupOf(def->areaType)];
        auto add = [&](int32_t address, int32_t count) { group.push_back({address, count, i}); };
        if (def->areaType <= 3)
            cutBlocks(v / 16, ceilDiv(v % 16 + n, 16), B, B, add);
        else if (def->areaType <= 5)
            cutBlocks(v, n, 8 * B, 8 * B, add); // still in flags, not yet aligned
        else
            cutBlocks(v, n, B, B, add);
    }
    tmpl.station = defaultStation;
    const EntryMaker maker(defs, tmpl);
    for (std::vector<Range> &group : groups)
        sortByAddress(group);
    mergeFlags(out, groups[0], B, maker);
    mergeFlags(out, groups[1], B, maker);
    for (int g = 2; g < 8; ++g)
        mergeWords(out, groups[g], B, maker);
}

} // namespace

ListSettings listSettings(const ComInfo &info) {
    ListSettings s;
    s.blockSize = info.blockSize < 1 ? 1 : info.blockSize;
    s.defaultStation = info.defaultStation;
    s.multiStation = info.multiStation != 0;
    s.binaryMode = info.binaryMode;
    s.configTag = info.configTag;
    return s;
}

std::vector<VarInfo> buildReadList(const QList<ReadVarDef *> &defs, const ListSettings &s) {
    VarInfo tmpl;
    tmpl.requestId = 0;
    tmpl.requestSub = -1;
    tmpl.direction = 0;
    tmpl.binaryMode = s.binaryMode;
    tmpl.configTag = s.configTag;
    const long long B = std::min<long long>(std::max(s.blockSize, 1), kMaxBlockSize);
    std::vector<VarInfo> out;
    if (s.multiStation)
        rebuildMultiStation(out, defs, tmpl, B);
    else
        rebuildSingleStation(out, defs, tmpl, B, s.defaultStation);
    return out;
}

} // namespace vars
