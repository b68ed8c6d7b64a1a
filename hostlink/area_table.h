// Memory-area codes: what each names on the PLC, its header codes and its read units.
#ifndef CPMLINK_HOSTLINK_AREA_TABLE_H
#define CPMLINK_HOSTLINK_AREA_TABLE_H

namespace hostlink {

enum class AreaKind { Bits, Flags, Words };

struct AreaCodes {
    AreaKind kind;
    const char *readHeader;
    const char *writeHeader;
    int charsPerUnit; // reply characters per read unit: a word, or a group of eight flags
};

constexpr int kAreaTypeCount = 12;

constexpr AreaCodes kAreaTable[kAreaTypeCount] = {
    {AreaKind::Bits, "RR", "WR", 4},  // 0 IR/SR bits
    {AreaKind::Bits, "RH", "WH", 4},  // 1 HR bits
    {AreaKind::Bits, "RL", "WL", 4},  // 2 LR bits
    {AreaKind::Bits, "RJ", "WJ", 4},  // 3 AR bits
    {AreaKind::Flags, "RG", "WG", 8}, // 4 TC completion flags
    {AreaKind::Flags, "RG", "WG", 8}, // 5 TC completion flags, second image
    {AreaKind::Words, "RR", "WR", 4}, // 6 IR/SR words
    {AreaKind::Words, "RH", "WH", 4}, // 7 HR words
    {AreaKind::Words, "RL", "WL", 4}, // 8 LR words
    {AreaKind::Words, "RJ", "WJ", 4}, // 9 AR words
    {AreaKind::Words, "RD", "WD", 4}, // 10 DM words
    {AreaKind::Words, "RC", "WC", 4}, // 11 TC present values
};

// Area types outside 0-11, negative ones included, name no area.
constexpr bool isAreaType(int areaType) {
    return static_cast<unsigned>(areaType) < static_cast<unsigned>(kAreaTypeCount);
}
constexpr const AreaCodes &areaCodes(int areaType) {
    return kAreaTable[areaType];
}

} // namespace hostlink

#endif
