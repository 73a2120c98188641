#pragma once

#include <FactoryBankData.h>

// The factory bank: a TAVU DUVE bank in its JSON form, UTF-8, NUL-terminated, compiled in
// from library/FactoryBank.tavubank (library/CMakeLists.txt). size counts the bytes of the
// text without the terminating NUL.
namespace FactoryBank
{
inline const char* const& text = FactoryBankData::FactoryBank_tavubank;
constexpr int size = FactoryBankData::FactoryBank_tavubankSize;
} // namespace FactoryBank
