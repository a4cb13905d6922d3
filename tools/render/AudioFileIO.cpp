/*
 * Loads WAV files into memory and writes WAV or raw bytes so that the target appears only once it
 * is complete. Both writers fill a temporary file beside the target, and a shared last step
 * renames it over the target or deletes it. Errors come back as a juce::Result whose message names
 * the file the caller asked for, not the temporary one. The functions share no state, so they can
 * be called in any order.
 */
#include "AudioFileIO.h"

namespace AudioFileIO
{
namespace
{
    juce::File temporaryFor (const juce::File& target)
    {
        // The same folder keeps the rename on one volume. The random part keeps two runs with the
        // same target apart: out.wav may become .out.wav.partial-1a2b.
        return target.getSiblingFile ("." + target.getFileName() + ".partial-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()));
    }

    juce::Result moveIntoPlace (const juce::File& temporary, const juce::File& target)
    {
        // Replaces an existing target.
        if (temporary.moveFileTo (target))
            return juce::Result::ok();
        temporary.deleteFile();
        return juce::Result::fail ("cannot write " + target.getFullPathName());
    }
}

juce::Result readWav (const juce::File& file, Audio& audio)
{
    if (! file.existsAsFile())
        return juce::Result::fail ("cannot read " + file.getFullPathName() + ": no such file");

    juce::WavAudioFormat wav;
    // The reader takes over the stream. `true` has the stream deleted if it does not hold a WAV.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return juce::Result::fail ("cannot read " + file.getFullPathName() + ": not a WAV file");

    if (reader->numChannels < 1 || reader->numChannels > 2)
        return juce::Result::fail ("cannot read " + file.getFullPathName() + ": " + juce::String (reader->numChannels)
                                   + " channels (only mono and stereo are supported)");

    // Float data passes only at 32 bits, so 64-bit float is refused, as are 8-bit integers.
    const bool supportedDepth = reader->usesFloatingPointData ? reader->bitsPerSample == 32
                                                              : (reader->bitsPerSample == 16 || reader->bitsPerSample == 24 || reader->bitsPerSample == 32);
    if (! supportedDepth)
        return juce::Result::fail ("cannot read " + file.getFullPathName() + ": " + juce::String (reader->bitsPerSample)
                                   + "-bit samples (16/24/32-bit integer or 32-bit float expected)");

    // The length is a 64-bit count but the buffer takes an int, so this check must come before the
    // casts below. The limit is about 12 hours at 48 kHz.
    if (reader->sampleRate <= 0.0 || reader->lengthInSamples > std::numeric_limits<int>::max())
        return juce::Result::fail ("cannot read " + file.getFullPathName() + ": unusable sample rate or length");

    // `audio` is untouched until the header checks have passed, but a failed read below leaves it
    // changed.
    audio.sampleRate = reader->sampleRate;
    audio.samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    if (! reader->read (&audio.samples, 0, (int) reader->lengthInSamples, 0, true, true))
        return juce::Result::fail ("cannot read " + file.getFullPathName() + ": the data is truncated");

    return juce::Result::ok();
}

juce::Result writeWav (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate)
{
    const auto temporary = temporaryFor (file);
    {
        auto stream = temporary.createOutputStream();
        if (stream == nullptr || stream->failedToOpen())
            return juce::Result::fail ("cannot write " + file.getFullPathName());

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.get(), sampleRate, (unsigned int) samples.getNumChannels(), 32, {}, 0));
        if (writer == nullptr)
        {
            // The stream still belongs to this function here. It is closed first, because some
            // systems do not delete an open file.
            stream.reset();
            temporary.deleteFile();
            return juce::Result::fail ("cannot write " + file.getFullPathName());
        }
        stream.release(); // the writer owns the stream now

        const bool written = writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples()) && writer->flush();
        // Destroying the writer closes the file, which has to happen before it is deleted or
        // renamed.
        writer.reset();
        if (! written)
        {
            temporary.deleteFile();
            return juce::Result::fail ("cannot write " + file.getFullPathName());
        }
    }
    return moveIntoPlace (temporary, file);
}

juce::Result writeBytes (const juce::File& file, const juce::MemoryBlock& bytes)
{
    const auto temporary = temporaryFor (file);
    if (! temporary.replaceWithData (bytes.getData(), bytes.getSize()))
    {
        temporary.deleteFile();
        return juce::Result::fail ("cannot write " + file.getFullPathName());
    }
    return moveIntoPlace (temporary, file);
}
}
