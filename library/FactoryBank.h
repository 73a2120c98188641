#pragma once

// The factory bank: the bank text of library/FactoryBank.tavubank, compiled in
// at build time (UTF-8, NUL-terminated; size counts the bytes before the NUL).
namespace FactoryBank
{
extern const char* const text;
extern const int size;
} // namespace FactoryBank
