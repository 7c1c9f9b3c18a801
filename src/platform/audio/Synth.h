#pragma once
// Clip synthesis. Sound effects are presets: one tone, or a few layered tones, each a waveform
// with a pitch sweep, an envelope, vibrato and a low-pass. Music is a note pattern: a tempo and
// voices that each play a note list with one tone. Both render to mono float samples, so the
// game ships no recorded audio; a clip knows its length when it loads and renders on first use.
//
// Preset (assets/sfx/*.json):
//   {"duration": 0.3, "volume": 0.8, "layers": [{"waveform": "square", "frequency": 988,
//    "frequencyEnd": 1319, "start": 0, "length": 0.1, "attack": 0.002, "decay": 0.05,
//    "sustain": 0.4, "release": 0.05, "vibratoRate": 0, "vibratoDepth": 0, "lowpass": 0,
//    "lowpassEnd": 0, "duty": 0.5, "volume": 1}]}
//   A single tone may drop "layers" and write the layer's members at the top instead.
// Pattern (assets/music/*.json):
//   {"tempo": 96, "beatsPerBar": 4, "bars": 8, "loop": true, "volume": 0.7,
//    "voices": [{"waveform": "triangle", "release": 0.1, "gate": 0.8, "glide": 0,
//                "notes": "C4 1/8, E4 1/8, G4+C5 1/4, r 1/2"}]}
//   Notes are a pitch (C4, F#3, Bb2; chords join pitches with '+'; "r" rests) and a length as
//   a fraction of a whole note ("1/8", "3/8", "1", dotted "1/4."); "notes" may also be a list
//   of such strings, one per bar or phrase. A voice shorter than the loop repeats.

#include <memory>
#include <string>
#include <vector>

#include "platform/json/Reflect.h"

struct AudioClip;

enum class Waveform { Sine, Square, Triangle, Saw, Noise };

template <>
struct Codec<Waveform> {
    static Json Write(Waveform w);
    static bool Read(Waveform& w, const Json& j, ReadContext& ctx);
};

// How one layer or voice sounds.
struct SynthTone {
    Waveform waveform = Waveform::Sine;
    float volume = 1;
    float attack = 0.003f;   // seconds from silence to full level
    float decay = 0;         // seconds from full level down to `sustain`
    float sustain = 1;       // level held until the release
    float release = 0.02f;   // seconds from the held level to silence
    float vibratoRate = 0;   // Hz
    float vibratoDepth = 0;  // semitones either side of the pitch
    float lowpass = 0;       // cutoff in Hz; 0 leaves the tone unfiltered
    float lowpassEnd = 0;    // cutoff at the end of each note; 0 keeps `lowpass`
    float duty = 0.5f;       // square only: the fraction of each cycle spent high
};

struct SoundLayer : SynthTone {
    // Hz. For noise, how often a new random value is drawn; 0 draws one every sample.
    float frequency = 0;
    float frequencyEnd = 0;  // pitch reached at the layer's end; 0 keeps `frequency`
    float start = 0;         // seconds into the clip
    float length = 0;        // seconds including the release; 0 runs to the clip's end
    static const FieldTable<SoundLayer>& Fields();
};

struct SoundPreset {
    float duration = 0;  // the clip's length in seconds
    float volume = 1;
    std::vector<SoundLayer> layers;
};

struct PatternNote {
    double beat = 0;                 // start, in beats from the start of the voice's pass
    double beats = 0;                // written length
    std::vector<float> frequencies;  // empty for a rest
};

struct NoteList {
    std::vector<PatternNote> notes;
    double beats = 0;  // total written length
};

template <>
struct Codec<NoteList> {
    static Json Write(const NoteList& n);
    static bool Read(NoteList& n, const Json& j, ReadContext& ctx);
};

struct MusicVoice : SynthTone {
    NoteList notes;
    float gate = 0.9f;  // part of each note held before its release starts
    float glide = 0;    // semitones each note slides by over its sound (drums fall)
    static const FieldTable<MusicVoice>& Fields();
};

struct MusicPattern {
    float tempo = 0;      // quarter-note beats per minute
    int beatsPerBar = 4;  // beats here are quarter notes
    int bars = 0;         // the loop's length; 0 takes the longest voice, in whole bars
    // A looping track folds its last release tails into its start so the seam is silent;
    // a one-time track gets its tail appended instead.
    bool loop = true;
    float volume = 1;
    std::vector<MusicVoice> voices;
    static const FieldTable<MusicPattern>& Fields();
};

constexpr int kSynthSampleRate = 44100;

// Parse, checking every member; on failure null with `error` naming `file` and the member.
std::unique_ptr<SoundPreset> ParseSoundPreset(const Json& j, const std::string& file,
                                              std::string& error);
std::unique_ptr<MusicPattern> ParseMusicPattern(const Json& j, const std::string& file,
                                                std::string& error);

std::vector<float> RenderSoundPreset(const SoundPreset& preset, int sampleRate = kSynthSampleRate);
std::vector<float> RenderMusicPattern(const MusicPattern& pattern,
                                      int sampleRate = kSynthSampleRate);
// The size RenderMusicPattern gives, without rendering.
size_t MusicPatternSampleCount(const MusicPattern& pattern, int sampleRate = kSynthSampleRate);

// A clip from either kind of asset (a pattern is told by its "tempo" or "voices").
std::shared_ptr<AudioClip> SynthesizeClip(const Json& j, const std::string& id,
                                          const std::string& file, std::string& error);
