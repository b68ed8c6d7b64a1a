#ifndef CPMLINK_SIM_END_CODES_H
#define CPMLINK_SIM_END_CODES_H

#include <QtGlobal>

namespace sim {

// The two-character end codes a unit puts after the header of its response; the value is the
// code as written on the line, read as a hexadecimal byte ("A3" is 0xA3).
enum class EndCode : quint8 {
    Normal = 0x00,
    NotInRunMode = 0x01,
    NotInMonitorMode = 0x02,
    FcsError = 0x13,
    FormatError = 0x14,
    EntryNumberError = 0x15,
    NotSupported = 0x16,
    FrameLengthError = 0x18,
    SplitFcsError = 0xA3,
    SplitFormatError = 0xA4,
    SplitEntryNumberError = 0xA5,
    SplitFrameLengthError = 0xA8,
};

// The code a unit reports when an error of the given kind shows in the second or later frame of
// a split command.
[[nodiscard]] constexpr EndCode inLaterFrame(EndCode code) {
    switch (code) {
    case EndCode::FcsError:
        return EndCode::SplitFcsError;
    case EndCode::FormatError:
        return EndCode::SplitFormatError;
    case EndCode::EntryNumberError:
        return EndCode::SplitEntryNumberError;
    case EndCode::FrameLengthError:
        return EndCode::SplitFrameLengthError;
    case EndCode::Normal:
    case EndCode::NotInRunMode:
    case EndCode::NotInMonitorMode:
    case EndCode::NotSupported:
    case EndCode::SplitFcsError:
    case EndCode::SplitFormatError:
    case EndCode::SplitEntryNumberError:
    case EndCode::SplitFrameLengthError:
        return code;
    }
    return code;
}

} // namespace sim

#endif
