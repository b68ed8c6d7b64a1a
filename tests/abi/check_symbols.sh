#!/bin/sh
# The library's dynamic symbols: the thirteen entry points by their plain names, and no other
# plain (unmangled) name; C++ names may only be the driver class's.
set -eu
lib="$1"
expected="AddListOnceReadVar AddListReadVar AddListWriteVar ComCommunication DataCom FlashLocalRegister GetRegisterData PLCAddressChangeIntef QueryFinishFlag ReCreatReadVarList RegistCallBackFuncIntf SetComInfo SetRegisterData"
plain=$(nm -D --defined-only "$lib" | awk '$3 !~ /^_Z/ { print $3 }' | sort | tr '\n' ' ' | sed 's/ $//')
if [ "$plain" != "$expected" ]; then
    echo "plain symbols: $plain" >&2
    echo "expected:      $expected" >&2
    exit 1
fi
other=$(nm -D --defined-only "$lib" | awk '$3 ~ /^_Z/ { print $3 }' | c++filt | grep -v '^Omron_C_CPM_Series::' || true)
if [ -n "$other" ]; then
    echo "C++ symbols outside the driver class:" >&2
    echo "$other" >&2
    exit 1
fi
echo "exported: $expected"
