#include "vars/address.h"
#include "vars/lists.h"

#include <algorithm>
#include <array>
#include <unordered_set>

namespace vars {

namespace {

// Block sizes past anything a frame carries behave as this one; it keeps 8 * B in range.
constexpr long long kMaxBlockSize = 1 << 24;

long long ceilDiv(long long a, long long b) { return a / b + (a % b != 0 ? 1 : 0); }

// Appends the blocks of `total` units: `size` units each, the last one the remainder, block i
// starting at start + i * step. Blocks past the largest address are not made.
void cutBlocks(std::vector<VarInfo> &out, VarInfo &tmpl, long long start, long long total,
               long long size, long long step) {
    if (total <= 0)
        return;
    const long long q = total / size;
    const long long r = total % size;
    const long long blocks = r == 0 ? q : q + 1;
    const long long last = r == 0 ? size : r;
    for (long long i = 0; i < blocks; ++i) {
        const long long address = start + i * step;
        if (address > kMaxRequestAddress)
            break;
        tmpl.address = static_cast<int32_t>(address);
        tmpl.count = static_cast<int32_t>(i == blocks - 1 ? last : size);
        out.push_back(tmpl);
    }
}

// Group list of an area type in single-station mode: the two views of one area share a group.
int groupOf(int areaType) {
    static constexpr int kGroups[12] = {2, 3, 4, 5, 0, 1, 2, 3, 4, 5, 6, 7};
    return kGroups[areaType];
}

void sortByAddress(std::vector<VarInfo> &list) {
    // Stable: of two ranges at one address the one listed first opens the block.
    std::stable_sort(list.begin(), list.end(),
                     [](const VarInfo &a, const VarInfo &b) { return a.address < b.address; });
}

// Merges sorted word ranges into blocks of at most B words; gaps inside a block are read along.
void mergeWords(std::vector<VarInfo> &out, const std::vector<VarInfo> &group, long long B) {
    if (group.empty())
        return;
    out.push_back(group[0]);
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
            out.push_back(group[k]);
            S = a;
            C = n;
        }
    }
}

// A flag range (first flag, number of flags) as read units: the group of eight that holds the
// first flag, and the number of groups up to the last one.
void toFlagGroups(VarInfo &e) {
    const long long a = e.address;
    const long long n = e.count;
    e.address = static_cast<int32_t>((a / 8) * 8);
    e.count = static_cast<int32_t>(ceilDiv(a % 8 + n, 8));
}

// Merges sorted flag ranges (in flags) into blocks of groups spanning at most 8 * B flags.
void mergeFlags(std::vector<VarInfo> &out, const std::vector<VarInfo> &group, long long B) {
    if (group.empty())
        return;
    VarInfo first = group[0];
    toFlagGroups(first);
    out.push_back(first);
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
            VarInfo e = group[k];
            toFlagGroups(e);
            out.push_back(e);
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

void rebuildMultiStation(std::vector<VarInfo> &out, const QList<ReadVarDef *> &defs,
                         VarInfo &tmpl, long long B) {
    std::unordered_set<BlockKey, BlockKeyHash> listed;
    std::vector<VarInfo> blocks;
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
        blocks.clear();
        cutBlocks(blocks, tmpl, start, units, B, step);
        for (const VarInfo &b : blocks) {
            if (listed.insert({b.station, b.areaType, b.address, b.count}).second)
                out.push_back(b);
        }
    }
}

void rebuildSingleStation(std::vector<VarInfo> &out, const QList<ReadVarDef *> &defs,
                          VarInfo &tmpl, long long B, int defaultStation) {
    std::array<std::vector<VarInfo>, 8> groups;
    for (const ReadVarDef *def : defs) {
        if (!def || def->length < 0 || def->areaType > 11)
            continue;
        const int v = convertAddress(def->areaType, def->addressText);
        if (v < 0)
            continue;
        tmpl.station = defaultStation;
        tmpl.areaType = def->areaType;
        tmpl.addressText = def->addressText;
        tmpl.auxText = def->auxText;
        const long long n = def->length;
        std::vector<VarInfo> &group = groups[groupOf(def->areaType)];
        if (def->areaType <= 3)
            cutBlocks(group, tmpl, v / 16, ceilDiv(v % 16 + n, 16), B, B);
        else if (def->areaType <= 5)
            cutBlocks(group, tmpl, v, n, 8 * B, 8 * B); // still in flags, not yet aligned
        else
            cutBlocks(group, tmpl, v, n, B, B);
    }
    for (std::vector<VarInfo> &group : groups)
        sortByAddress(group);
    mergeFlags(out, groups[0], B);
    mergeFlags(out, groups[1], B);
    for (int g = 2; g < 8; ++g)
        mergeWords(out, groups[g], B);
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
