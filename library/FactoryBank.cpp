/*
 * Supplies the factory bank's JSON text and its byte count, which openFactory parses as a TAVU
 * DUVE bank.
 */
#include "library/FactoryBank.h"

// Stand-in factory bank of two programs; the full bank replaces this file.
namespace
{
// The text must keep the "TAVU DUVE Bank" format and a non-empty programs array. Each program
// needs a name and only parameter ids the processor knows, with values inside their ranges, or
// applyNative refuses it.
const char bankText[] = R"json({
  "format": "TAVU DUVE Bank",
  "version": 1,
  "name": "TAVU Factory",
  "author": "TAVU",
  "programs": [
    {
      "name": "Placeholder Pad",
      "author": "TAVU",
      "category": "Pad",
      "style": "Warm",
      "description": "A slow, soft pad with a gentle ensemble.",
      "parameters": { "wave1": 0, "wave2": 1, "cutoff": 2200, "attack": 0.8, "release": 1.5, "chorus": 0.5,
                      "chorusenabled": 1, "delayenabled": 1, "mode": 0 }
    },
    {
      "name": "Placeholder Lead",
      "author": "TAVU",
      "category": "Lead",
      "style": "Bright",
      "description": "A bright mono lead with a short glide.",
      "parameters": { "wave1": 2, "wave2": 0, "cutoff": 6000, "glide": 0.08, "mode": 1,
                      "chorusenabled": 1, "delayenabled": 1, "delay": 0.2 }
    }
  ]
}
)json";
} // namespace

namespace FactoryBank
{
const char* const text = bankText;
// sizeof counts the raw literal's terminating NUL, so one is taken off to give the text length
// alone.
const int size = (int) sizeof (bankText) - 1;
} // namespace FactoryBank
