#pragma once

class Processor;

namespace testsupport
{
// Gives every voice a fixed noise seed and drift factor in place of the randomly drawn
// ones, so that two processors with the same settings and notes render the same samples.
// Call it after prepareToPlay.
void seedVoices (Processor& processor);
} // namespace testsupport
