#ifndef CPMLINK_SIM_MEMORY_H
#define CPMLINK_SIM_MEMORY_H

#include <QByteArray>
#include <QVector>
#include <array>
#include <optional>

namespace sim {

// The memory areas of one unit. Present values and completion flags of the timers/counters are
// two areas that share the TC numbers.
enum class Area { IrSr, Lr, Hr, Ar, Dm, TcPresent, TcFlag };

constexpr int kAreaCount = 7;

// DM words 6656 to 6999 do not exist on this CPU class: they read as 0000 and take no value.
constexpr int kDmFirstMissing = 6656;
constexpr int kDmFirstExtension = 7000;

struct AreaInfo {
    Area area;
    const char *name; // as written in dump ranges and dump lines
    int size;         // word (or TC) numbers 0 .. size - 1
};

// The sizes of a mid-range C-series unit.
constexpr std::array<AreaInfo, kAreaCount> kAreas = {{
    {Area::IrSr, "IR", 512},
    {Area::Lr, "LR", 64},
    {Area::Hr, "HR", 100},
    {Area::Ar, "AR", 28},
    {Area::Dm, "DM", 10000},
    {Area::TcPresent, "TC", 512},
    {Area::TcFlag, "TCF", 512},
}};

// The table is indexed by the enumerator.
[[nodiscard]] constexpr bool areasInEnumOrder() {
    for (int i = 0; i < kAreaCount; ++i) {
        if (static_cast<int>(kAreas[i].area) != i) {
            return false;
        }
    }
    return true;
}
static_assert(areasInEnumOrder(), "kAreas must follow the order of Area");

[[nodiscard]] constexpr const AreaInfo &areaInfo(Area area) {
    return kAreas[static_cast<int>(area)];
}

// The area a dump name ("DM", "TCF", ...) stands for.
[[nodiscard]] std::optional<Area> areaByName(const QByteArray &name);

// True when `count` entries from `first` lie inside the area.
[[nodiscard]] bool fitsArea(Area area, int first, int count);

// The words of one unit. Every access goes through read/write, which check the index: an index
// outside the area reads 0 and writes nothing, so a caller's slip cannot reach other memory.
class UnitMemory {
public:
    UnitMemory();

    // A word, a present value (raw BCD) or a completion flag (0 or 1).
    [[nodiscard]] quint16 read(Area area, int index) const;
    void write(Area area, int index, quint16 value);

    [[nodiscard]] bool flag(int tc) const { return read(Area::TcFlag, tc) != 0; }
    void setFlag(int tc, bool on) { write(Area::TcFlag, tc, on ? 1 : 0); }

private:
    [[nodiscard]] static bool holds(Area area, int index);

    std::array<QVector<quint16>, kAreaCount> areas_;
};

} // namespace sim

#endif
