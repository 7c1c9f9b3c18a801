/*
 * Turns JSON into sound: the first half reads and checks sound presets and note patterns, the
 * second computes mono samples from them. SynthesizeClip picks the kind by its members, works out
 * the length at once and gives the clip a function that renders later. Layers and notes alike go
 * through RenderNote, which adds into a shared buffer, and Finish then applies the volume and
 * tames the peak. The renderer divides by tempo and frequency without checks of its own, so it
 * depends on the ranges enforced while parsing. The sample count and the rendering walk the same
 * notes, which keeps the promised and real lengths equal.
 */
#include "platform/audio/Synth.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <numbers>

#include "platform/audio/Audio.h"
#include "platform/engine/Strings.h"

// ---- reading --------------------------------------------------------------------------------

namespace {

// The position in this list is the enumerator's value: the codec casts between the two, so the
// order must match Waveform.
constexpr std::array<const char*, 5> kWaveformNames{"sine", "square", "triangle", "saw", "noise"};

std::string WaveformList() {
    std::string s;
    for (const char* n : kWaveformNames)
        s += (s.empty() ? "" : ", ") + std::string(n);
    return s;
}

// Members a preset or pattern may not leave out.
void Require(ReadContext& ctx, const Json& j, const char* member) {
    // Looks at the JSON, not the value read, because a default cannot be told from a written
    // value.
    if (j.is_object() && !j.contains(member)) {
        ReadContext::Scope s(ctx, member);
        ctx.Problem("missing");
    }
}

template <class V>
void Range(ReadContext& ctx, const char* member, V value, V lo, V hi) {
    if (value >= lo && value <= hi) return;  // also rejects NaN
    ReadContext::Scope s(ctx, member);
    ctx.Problem("must be from " + ShortestText(static_cast<float>(lo)) + " to " +
                ShortestText(static_cast<float>(hi)) + ", found " +
                ShortestText(static_cast<float>(value)));
}

void CheckTone(const SynthTone& t, ReadContext& ctx) {
    Range(ctx, "volume", t.volume, 0.0f, 1.0f);
    Range(ctx, "attack", t.attack, 0.0f, 60.0f);
    Range(ctx, "decay", t.decay, 0.0f, 60.0f);
    Range(ctx, "sustain", t.sustain, 0.0f, 1.0f);
    Range(ctx, "release", t.release, 0.0f, 60.0f);
    Range(ctx, "vibratoRate", t.vibratoRate, 0.0f, 100.0f);
    Range(ctx, "vibratoDepth", t.vibratoDepth, 0.0f, 12.0f);
    Range(ctx, "lowpass", t.lowpass, 0.0f, 20000.0f);
    Range(ctx, "lowpassEnd", t.lowpassEnd, 0.0f, 20000.0f);
    // At 0 or 1 a square wave would never switch, and would be silent once its offset is removed.
    Range(ctx, "duty", t.duty, 0.01f, 0.99f);
}

void CheckLayer(const SoundLayer& l, const Json& j, float duration, ReadContext& ctx) {
    Require(ctx, j, "waveform");
    CheckTone(l, ctx);
    // Noise may leave out its frequency: 0 selects white noise. Other waveforms need at least 1
    // Hz, since RenderNote divides by the starting frequency to sweep. A frequencyEnd of 0 means
    // no sweep and skips the check.
    if (l.waveform == Waveform::Noise) {
        Range(ctx, "frequency", l.frequency, 0.0f, 44100.0f);
        if (l.frequencyEnd != 0) Range(ctx, "frequencyEnd", l.frequencyEnd, 1.0f, 44100.0f);
    } else {
        Require(ctx, j, "frequency");
        if (j.contains("frequency")) Range(ctx, "frequency", l.frequency, 1.0f, 20000.0f);
        if (l.frequencyEnd != 0) Range(ctx, "frequencyEnd", l.frequencyEnd, 1.0f, 20000.0f);
    }
    // nextafter gives the largest float below the duration, so a layer must start strictly before
    // the end: in a 0.5 s preset, a start of 0.5 is refused.
    if (l.start != 0) Range(ctx, "start", l.start, 0.0f, std::nextafter(duration, 0.0f));
    Range(ctx, "length", l.length, 0.0f, 60.0f);
}

// The top of a preset file: either "layers" or one layer's members.
struct SoundPresetFile : SoundLayer {
    float duration = 0;
    std::vector<SoundLayer> layers;
    static const FieldTable<SoundPresetFile>& Fields() {
        // Inheriting the layer's fields lets a preset with one layer be written flat, without a
        // "layers" list.
        static const auto t = FieldTable<SoundPresetFile>()
                                  .Field("duration", &SoundPresetFile::duration)
                                  .Field("layers", &SoundPresetFile::layers)
                                  .Inherit<SoundLayer>();
        return t;
    }
};

const FieldTable<SynthTone>& ToneFields() {
    static const auto t = FieldTable<SynthTone>()
                              .Field("waveform", &SynthTone::waveform)
                              .Field("volume", &SynthTone::volume)
                              .Field("attack", &SynthTone::attack)
                              .Field("decay", &SynthTone::decay)
                              .Field("sustain", &SynthTone::sustain)
                              .Field("release", &SynthTone::release)
                              .Field("vibratoRate", &SynthTone::vibratoRate)
                              .Field("vibratoDepth", &SynthTone::vibratoDepth)
                              .Field("lowpass", &SynthTone::lowpass)
                              .Field("lowpassEnd", &SynthTone::lowpassEnd)
                              .Field("duty", &SynthTone::duty);
    return t;
}

// ---- notes ----

// "C4", "F#3", "Bb2" -> Hz; false for anything else.
bool PitchFrequency(std::string_view p, float& hz) {
    // Counted from C, where an octave's number changes, so A is 9 and B is 11.
    static constexpr int kSemitone[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (p.size() < 2 || p[0] < 'A' || p[0] > 'G') return false;
    int semi = kSemitone[p[0] - 'A'];
    size_t i = 1;
    // A flat may cross into the octave below: Cb4 becomes -1 semitone and lands on B3.
    if (p[i] == '#' || p[i] == 'b') semi += p[i++] == '#' ? 1 : -1;
    // The size test comes first, so p[i] is never read past the end when the octave is missing, as
    // in "C#". Exactly one octave digit is allowed.
    if (i + 1 != p.size() || !std::isdigit(static_cast<unsigned char>(p[i]))) return false;
    // Octave -1 starts at note 0, hence the + 1. F#3 is 12 * 4 + 6 = 54, which is 15 semitones
    // below A4 (69, 440 Hz), or about 185 Hz.
    int midi = 12 * (p[i] - '0' + 1) + semi;
    hz = static_cast<float>(440.0 * std::exp2((midi - 69) / 12.0));
    return true;
}

// "1/8", "3/8", "1", "1/4." -> beats (quarter notes); false for anything else.
bool LengthBeats(std::string_view s, double& beats) {
    bool dotted = !s.empty() && s.back() == '.';
    if (dotted) s.remove_suffix(1);
    // Three digits at most keep the number small, and refusing 0 keeps the division below from
    // having a zero denominator.
    auto number = [](std::string_view d, int& out) {
        if (d.empty() || d.size() > 3) return false;
        out = 0;
        for (char c : d) {
            if (!std::isdigit(static_cast<unsigned char>(c))) return false;
            out = out * 10 + (c - '0');
        }
        return out > 0;
    };
    int num = 0, den = 1;
    // Without a slash, substr takes the whole text and the denominator stays 1.
    size_t slash = s.find('/');
    if (!number(s.substr(0, slash), num)) return false;
    if (slash != std::string_view::npos && !number(s.substr(slash + 1), den)) return false;
    // A whole note is 4 beats, and a dot adds half again: "1/4." gives 4 * 1 / 4 * 1.5 = 1.5
    // beats.
    beats = 4.0 * num / den * (dotted ? 1.5 : 1.0);
    return true;
}

// Appends to `out`, continuing from its running beat total, so several strings read in turn form
// one line of music.
bool ReadNoteText(const std::string& text, NoteList& out, ReadContext& ctx) {
    std::vector<std::string> tokens;
    std::string cur;
    // The added space ends the last token like any other.
    for (char c : text + " ") {
        if (std::isspace(static_cast<unsigned char>(c)) || c == ',') {
            if (!cur.empty()) tokens.push_back(std::move(cur));
            cur.clear();
        } else {
            cur += c;
        }
    }
    // Tokens come in pairs, a pitch and then a length.
    for (size_t i = 0; i < tokens.size(); i += 2) {
        std::string label = "note " + std::to_string(out.notes.size() + 1) + " '" + tokens[i] +
                            (i + 1 < tokens.size() ? " " + tokens[i + 1] : "") + "'";
        if (i + 1 >= tokens.size()) {
            ctx.Problem(label + ": a note needs a pitch and a length, like \"C4 1/8\"");
            return false;
        }
        PatternNote n;
        n.beat = out.beats;
        // A rest keeps an empty frequency list; it still takes up time and a place in the list.
        if (tokens[i] != "r") {
            std::string_view rest = tokens[i];
            while (true) {
                size_t plus = rest.find('+');
                float hz = 0;
                // Splits a chord such as "C4+E4+G4" at each plus. A trailing plus leaves an empty
                // piece, which is refused as a pitch.
                if (!PitchFrequency(rest.substr(0, plus), hz)) {
                    ctx.Problem(label + ": expected a pitch like C4, F#3 or Bb2 (or r to rest)");
                    return false;
                }
                n.frequencies.push_back(hz);
                if (plus == std::string_view::npos) break;
                rest.remove_prefix(plus + 1);
            }
        }
        if (!LengthBeats(tokens[i + 1], n.beats)) {
            ctx.Problem(label + ": expected a length like 1/8, 3/16, 1 or 1/4.");
            return false;
        }
        // Moves on only after the note has taken its start: "C4 1/8 r 1/8 E4 1/4" starts at beats
        // 0, 0.5 and 1 and totals 2.
        out.beats += n.beats;
        out.notes.push_back(std::move(n));
    }
    return true;
}

void CheckVoice(const MusicVoice& v, const Json& j, ReadContext& ctx) {
    Require(ctx, j, "waveform");
    Require(ctx, j, "notes");
    CheckTone(v, ctx);
    Range(ctx, "gate", v.gate, 0.01f, 1.0f);
    Range(ctx, "glide", v.glide, -48.0f, 48.0f);
    // A missing member was already reported by Require; this catches one that is present but
    // empty.
    if (j.contains("notes") && v.notes.notes.empty()) {
        ReadContext::Scope s(ctx, "notes");
        ctx.Problem("no notes");
    }
}

}  // namespace

Json Codec<Waveform>::Write(Waveform w) {
    return kWaveformNames[static_cast<size_t>(w)];
}

bool Codec<Waveform>::Read(Waveform& w, const Json& j, ReadContext& ctx) {
    if (!j.is_string()) {
        ctx.Problem(std::string("expected a waveform name, found ") + JsonTypeName(j));
        return false;
    }
    const std::string name = j.get<std::string>();
    for (size_t i = 0; i < kWaveformNames.size(); ++i) {
        if (name == kWaveformNames[i]) {
            w = static_cast<Waveform>(i);
            return true;
        }
    }
    ctx.Problem("unknown waveform '" + name + "' (" + WaveformList() + ")");
    return false;
}

// Patterns are only ever read; written out, a note list just says what it held.
Json Codec<NoteList>::Write(const NoteList& n) {
    return "(" + std::to_string(n.notes.size()) + " notes)";
}

bool Codec<NoteList>::Read(NoteList& n, const Json& j, ReadContext& ctx) {
    // Read into a local, so a failure halfway leaves `n` untouched.
    NoteList out;
    if (j.is_string()) {
        if (!ReadNoteText(j.get<std::string>(), out, ctx)) return false;
    } else if (j.is_array()) {
        // Each string is split into tokens separately, so a pitch and its length must stand in the
        // same string.
        for (size_t i = 0; i < j.size(); ++i) {
            ReadContext::Scope s(ctx, "[" + std::to_string(i) + "]");
            if (!j[i].is_string()) {
                ctx.Problem(std::string("expected a string of notes, found ") + JsonTypeName(j[i]));
                return false;
            }
            if (!ReadNoteText(j[i].get<std::string>(), out, ctx)) return false;
        }
    } else {
        ctx.Problem(std::string("expected notes like \"C4 1/8, r 1/8\", found ") + JsonTypeName(j));
        return false;
    }
    n = std::move(out);
    return true;
}

const FieldTable<SoundLayer>& SoundLayer::Fields() {
    static const auto t = FieldTable<SoundLayer>()
                              .InheritFrom<SynthTone>(ToneFields())
                              .Field("frequency", &SoundLayer::frequency)
                              .Field("frequencyEnd", &SoundLayer::frequencyEnd)
                              .Field("start", &SoundLayer::start)
                              .Field("length", &SoundLayer::length);
    return t;
}

const FieldTable<MusicVoice>& MusicVoice::Fields() {
    static const auto t = FieldTable<MusicVoice>()
                              .InheritFrom<SynthTone>(ToneFields())
                              .Field("notes", &MusicVoice::notes)
                              .Field("gate", &MusicVoice::gate)
                              .Field("glide", &MusicVoice::glide);
    return t;
}

const FieldTable<MusicPattern>& MusicPattern::Fields() {
    static const auto t = FieldTable<MusicPattern>()
                              .Field("tempo", &MusicPattern::tempo)
                              .Field("beatsPerBar", &MusicPattern::beatsPerBar)
                              .Field("bars", &MusicPattern::bars)
                              .Field("loop", &MusicPattern::loop)
                              .Field("volume", &MusicPattern::volume)
                              .Field("voices", &MusicPattern::voices);
    return t;
}

std::unique_ptr<SoundPreset> ParseSoundPreset(const Json& j, const std::string& file,
                                              std::string& error) {
    ReadContext ctx(ReadContext::Mode::Strict, file);
    SoundPresetFile top;
    SoundPresetFile::Fields().Read(top, j, ctx);
    auto preset = std::make_unique<SoundPreset>();
    // Values are checked only when the whole object was read, so a range problem is not reported
    // on top of a failed read.
    if (ctx.ok()) {
        Require(ctx, j, "duration");
        Range(ctx, "duration", top.duration, 0.001f, 60.0f);
    }
    if (ctx.ok() && j.contains("layers")) {
        // With layers, the top holds only what applies to the whole clip.
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (it.key() == "duration" || it.key() == "volume" || it.key() == "layers") continue;
            ReadContext::Scope s(ctx, it.key());
            ctx.Problem("belongs inside a layer when the preset has \"layers\"");
        }
        if (top.layers.empty() || top.layers.size() > 16) {
            ReadContext::Scope s(ctx, "layers");
            ctx.Problem("expected 1 to 16 layers, found " + std::to_string(top.layers.size()));
        }
        Range(ctx, "volume", top.volume, 0.0f, 1.0f);
        for (size_t i = 0; i < top.layers.size() && ctx.ok(); ++i) {
            ReadContext::Scope s(ctx, "layers");
            ReadContext::Scope si(ctx, "[" + std::to_string(i) + "]");
            // Pairs the parsed layer with its JSON, which Require needs to see what was written.
            // The loop stops at the first bad layer.
            CheckLayer(top.layers[i], j["layers"][i], top.duration, ctx);
        }
        preset->volume = top.volume;
        preset->layers = std::move(top.layers);
    } else if (ctx.ok()) {
        CheckLayer(top, j, top.duration, ctx);
        // Copies just the layer part. The volume of a flat preset stays with its layer and is not
        // copied to preset->volume as well.
        preset->layers.push_back(static_cast<const SoundLayer&>(top));
    }
    if (!ctx.ok()) {
        // Only the first problem reaches the caller.
        error = ctx.errors.front();
        return nullptr;
    }
    preset->duration = top.duration;
    return preset;
}

std::unique_ptr<MusicPattern> ParseMusicPattern(const Json& j, const std::string& file,
                                                std::string& error) {
    ReadContext ctx(ReadContext::Mode::Strict, file);
    auto p = std::make_unique<MusicPattern>();
    MusicPattern::Fields().Read(*p, j, ctx);
    if (ctx.ok()) {
        Require(ctx, j, "tempo");
        Require(ctx, j, "voices");
        Range(ctx, "tempo", p->tempo, 20.0f, 400.0f);
        Range(ctx, "beatsPerBar", p->beatsPerBar, 1, 16);
        Range(ctx, "bars", p->bars, 0, 256);
        Range(ctx, "volume", p->volume, 0.0f, 1.0f);
        if (j.contains("voices") && (p->voices.empty() || p->voices.size() > 16)) {
            ReadContext::Scope s(ctx, "voices");
            ctx.Problem("expected 1 to 16 voices, found " + std::to_string(p->voices.size()));
        }
    }
    // Stays 0 when bars is 0; the voices then decide the length in LayOut.
    double loopBeats = static_cast<double>(p->bars) * p->beatsPerBar;
    for (size_t i = 0; i < p->voices.size() && ctx.ok(); ++i) {
        ReadContext::Scope s(ctx, "voices");
        ReadContext::Scope si(ctx, "[" + std::to_string(i) + "]");
        CheckVoice(p->voices[i], j["voices"][i], ctx);
        // The tolerance absorbs rounding in sums of lengths such as 1/12, so a voice that exactly
        // fills the loop is accepted.
        if (ctx.ok() && loopBeats > 0 && p->voices[i].notes.beats > loopBeats + 1e-9) {
            ReadContext::Scope sn(ctx, "notes");
            ctx.Problem("run " + ShortestText(static_cast<float>(p->voices[i].notes.beats)) +
                        " beats, longer than the " + ShortestText(static_cast<float>(loopBeats)) +
                        "-beat loop");
        }
    }
    // The single ranges would still allow 256 bars of 16 beats at tempo 20, over three hours of
    // samples, so the total is limited too. Dividing by the tempo is sound here because its range
    // has passed.
    if (ctx.ok()) {
        double seconds = 60.0 / p->tempo;
        for (const auto& v : p->voices)
            seconds = std::max(seconds, v.notes.beats * 60.0 / p->tempo);
        seconds = std::max(seconds, loopBeats * 60.0 / p->tempo);
        if (seconds > 600) ctx.Problem("a track may last at most 600 s");
    }
    if (!ctx.ok()) {
        error = ctx.errors.front();
        return nullptr;
    }
    return p;
}

// ---- rendering ------------------------------------------------------------------------------

namespace {

constexpr int kSineTableSize = 2048;
constexpr int kControlBlock = 32;  // samples between pitch, vibrato and filter updates

// The extra last entry repeats the first, up to rounding, so interpolation can read one entry past
// any phase below 1.
const std::array<float, kSineTableSize + 1>& SineTable() {
    static const auto table = [] {
        std::array<float, kSineTableSize + 1> t{};
        for (int i = 0; i <= kSineTableSize; ++i)
            t[static_cast<size_t>(i)] =
                static_cast<float>(std::sin(2 * std::numbers::pi * i / kSineTableSize));
        return t;
    }();
    return table;
}

// Softens the step of a naive saw or square so high notes do not alias into hiss.
inline float PolyBlep(float t, float dt) {
    // `t` is the phase and `dt` its step per sample. The correction acts only within one step on
    // either side of the wrap and is 0 elsewhere: with dt 0.1 and t 0.05 it is 0.5 + 0.5 - 0.25 -
    // 1 = -0.25. A dt below 0.5 keeps the two sides from overlapping.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1;
    }
    if (t > 1 - dt) {
        t = (t - 1) / dt;
        return t * t + t + t + 1;
    }
    return 0;
}

struct Rng {
    // Must not be 0, because shifting and xoring 0 gives 0 for ever. The same start value repeats
    // the same noise.
    uint32_t s;
    float Next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return static_cast<float>(s) * (2.0f / 4294967295.0f) - 1;
    }
};

// One pitch of one note; a chord makes a span for each of its pitches.
struct NoteSpan {
    double start = 0;  // seconds
    double gate = 0;   // seconds held before the release
    float fromHz = 0;
    float toHz = 0;  // 0: no sweep
    float gain = 1;
    uint32_t seed = 1;
};

// Carried from block to block, so the wave and the filter continue without a click at each border.
struct OscState {
    float phase = 0;
    float noiseValue = 0;
    float y1 = 0, y2 = 0;  // the two low-pass poles
    Rng rng{1};
};

// One control block of one note. The waveform and the filter are template arguments so the
// per-sample loop carries no branches for them; the envelope runs linearly across the block.
template <Waveform W, bool kFiltered, bool kWhite>
void RenderBlock(float* out, size_t count, float dt, float a, float env, float envStep, float duty,
                 OscState& st) {
    const auto& sine = SineTable();
    // Locals, not `st`: the stores to `out` could alias it and keep it out of registers.
    float phase = st.phase, noise = st.noiseValue, y1 = st.y1, y2 = st.y2;
    Rng rng = st.rng;
    for (size_t i = 0; i < count; ++i, env += envStep) {
        float v;
        if constexpr (W == Waveform::Sine) {
            float x = phase * kSineTableSize;
            auto k = static_cast<size_t>(x);
            // Interpolates between two table entries: phase 0.25 gives x = 512, the top of the
            // sine.
            v = sine[k] + (sine[k + 1] - sine[k]) * (x - static_cast<float>(k));
        } else if constexpr (W == Waveform::Square) {
            // A square jumps twice, up at phase 0 and down at `duty`, so the second correction
            // uses a phase measured from the fall. The last term removes the constant offset: at
            // duty 0.25 the levels become 1.5 and -0.5, which average 0.
            float fall = phase - duty;
            v = (phase < duty ? 1.0f : -1.0f) + PolyBlep(phase, dt) -
                PolyBlep(fall < 0 ? fall + 1 : fall, dt) - (2 * duty - 1);
        } else if constexpr (W == Waveform::Triangle) {
            // Starts at 1 and reaches -1 at phase 0.5. It has no jump, so it needs no correction.
            v = 4 * std::fabs(phase - 0.5f) - 1;
        } else if constexpr (W == Waveform::Saw) {
            v = 2 * phase - 1 - PolyBlep(phase, dt);
        } else {
            // White noise draws a new value for each sample. Noise with a frequency holds its
            // value until the phase wraps, so the frequency sets how often it changes.
            if constexpr (kWhite) noise = rng.Next();
            v = noise;
        }
        if constexpr (!kWhite) {
            phase += dt;
            // dt stays below 0.5, so subtracting once is enough to bring the phase back under 1.
            if (phase >= 1) {
                phase -= 1;
                if constexpr (W == Waveform::Noise) noise = rng.Next();
            }
        }
        if constexpr (kFiltered) {
            // Two equal one-pole filters in a row, which fall off more steeply than one.
            y1 += a * (v - y1);
            y2 += a * (y1 - y2);
            v = y2;
        }
        // Adds instead of storing, so notes and layers mix in the same buffer.
        out[i] += v * env;
    }
    st.phase = phase;
    st.noiseValue = noise;
    st.y1 = y1;
    st.y2 = y2;
    st.rng = rng;
}

using BlockFn = void (*)(float*, size_t, float, float, float, float, float, OscState&);

template <bool kFiltered>
BlockFn PickBlock(Waveform w, bool white) {
    // Chosen once per note, outside the sample loop. `white` matters for noise alone.
    switch (w) {
        case Waveform::Sine:
            return RenderBlock<Waveform::Sine, kFiltered, false>;
        case Waveform::Square:
            return RenderBlock<Waveform::Square, kFiltered, false>;
        case Waveform::Triangle:
            return RenderBlock<Waveform::Triangle, kFiltered, false>;
        case Waveform::Saw:
            return RenderBlock<Waveform::Saw, kFiltered, false>;
        case Waveform::Noise:
        default:
            return white ? RenderBlock<Waveform::Noise, kFiltered, true>
                         : RenderBlock<Waveform::Noise, kFiltered, false>;
    }
}

// Adds one note of `tone` into `out`; samples past its end are dropped. Returns the sample
// just after the note's last one.
// The sample a note's release ends at.
size_t NoteEnd(const SynthTone& tone, const NoteSpan& n, int sr) {
    const double fsr = sr;
    // Rounds the start and the duration separately, exactly as RenderNote does; rounding their sum
    // could differ by a sample and break the match between the two lengths.
    return static_cast<size_t>(std::llround(n.start * fsr)) +
           static_cast<size_t>(std::llround(n.gate * fsr + tone.release * fsr));
}

size_t RenderNote(const SynthTone& tone, const NoteSpan& n, int sr, std::vector<float>& out) {
    const double fsr = sr;
    const size_t first = static_cast<size_t>(std::llround(n.start * fsr));
    const double gateS = n.gate * fsr;
    const double relS = tone.release * fsr;
    const size_t total = static_cast<size_t>(std::llround(gateS + relS));
    const size_t end = std::min(out.size(), first + total);
    // Covers a note that starts past the buffer and one with no length, which would divide by zero
    // in perBlock. The returned end is not cut to the buffer.
    if (first >= end) return first + total;

    const double atkS = tone.attack * fsr, decS = tone.decay * fsr;
    const double sus = tone.sustain;
    // The level while the note is held: a straight rise, then a squared fall to the sustain. With
    // sustain 0.5, halfway through the decay it is 0.5 + 0.5 * 0.25 = 0.625. A zero attack or
    // decay skips its branch, and so its division.
    auto held = [&](double i) {
        if (i < atkS) return i / atkS;
        i -= atkS;
        if (i < decS) {
            double x = 1 - i / decS;
            return sus + (1 - sus) * x * x;
        }
        return sus;
    };
    // The release falls from the level actually reached, so a note let go halfway through its
    // attack fades from 0.5 instead of jumping to the sustain.
    const double releaseFrom = held(gateS);
    auto level = [&](double i) {
        if (i < gateS) return held(i);
        if (relS <= 0 || i >= gateS + relS) return 0.0;
        double x = 1 - (i - gateS) / relS;
        return releaseFrom * x * x;
    };

    const float toHz = n.toHz > 0 ? n.toHz : n.fromHz;
    const float lp0 = tone.lowpass, lp1 = tone.lowpassEnd > 0 ? tone.lowpassEnd : tone.lowpass;
    const bool filtered = lp0 > 0;
    const bool white = tone.waveform == Waveform::Noise && n.fromHz <= 0;
    const BlockFn block =
        filtered ? PickBlock<true>(tone.waveform, white) : PickBlock<false>(tone.waveform, white);
    OscState st;
    // Spreads neighbouring seeds far apart, so that consecutive notes do not begin with similar
    // noise.
    st.rng = Rng{n.seed * 2654435761u + 0x9e3779b9u};
    st.noiseValue = st.rng.Next();

    // Sweeps are even in pitch: one multiplication per block instead of a pow.
    const double perBlock = static_cast<double>(kControlBlock) / static_cast<double>(total);
    // White noise has a starting frequency of 0, so the division must be skipped.
    const double pitchStep = white ? 1 : std::pow(toHz / n.fromHz, perBlock);
    const bool lpSweep = filtered && lp1 != lp0;
    const double lpStep = lpSweep ? std::pow(lp1 / lp0, perBlock) : 1;
    const bool vibrato = tone.vibratoDepth > 0 && tone.vibratoRate > 0;
    auto lowpassCoefficient = [&](double fc) {
        // Turns a cutoff in Hz into the share of the difference a pole closes per sample. The
        // cutoff is limited to half the sample rate.
        return static_cast<float>(1 -
                                  std::exp(-2 * std::numbers::pi * std::min(fc, fsr / 2) / fsr));
    };
    double hz = n.fromHz, fc = lp0;
    float a = filtered ? lowpassCoefficient(fc) : 1;

    const size_t count = end - first;
    for (size_t b = 0; b < count; b += kControlBlock) {
        const size_t len = std::min<size_t>(kControlBlock, count - b);
        float dt = 0;
        if (!white) {
            double f = hz;
            if (vibrato) {
                double t = static_cast<double>(b) / fsr;
                // The depth is in semitones, so 12 swings the pitch a full octave each way. Time
                // counts from the note's start, so each note begins its vibrato at the centre
                // pitch.
                f *= std::exp2(tone.vibratoDepth *
                               std::sin(2 * std::numbers::pi * tone.vibratoRate * t) / 12);
            }
            // Stays below half a cycle per sample, which both PolyBlep and the single phase wrap
            // in RenderBlock rely on.
            dt = std::clamp(static_cast<float>(f / fsr), 0.0f, 0.49f);
            hz *= pitchStep;
        }
        if (lpSweep) {
            a = lowpassCoefficient(fc);
            fc *= lpStep;
        }
        // The envelope is worked out at both ends of the block and runs straight between them. The
        // next block starts at the level where this one ends, so there is no step.
        const double e0 = level(static_cast<double>(b)) * n.gain;
        const double e1 = level(static_cast<double>(b + len)) * n.gain;
        block(out.data() + first + b, len, dt, a, static_cast<float>(e0),
              static_cast<float>((e1 - e0) / static_cast<double>(len)), tone.duty, st);
    }
    return first + total;
}

void Finish(std::vector<float>& samples, float volume) {
    float peak = 0;
    for (float& s : samples) {
        // The volume is applied before the peak is measured: a mix peaking at 1.6 with volume 0.5
        // ends at 0.8 and is not scaled further. Quiet clips are never raised.
        s *= volume;
        peak = std::max(peak, std::fabs(s));
    }
    // Layers and chords may add up past full scale; scale the clip down rather than clip it.
    if (peak > 1)
        for (float& s : samples)
            s /= peak;
}

}  // namespace

std::vector<float> RenderSoundPreset(const SoundPreset& preset, int sampleRate) {
    std::vector<float> out(static_cast<size_t>(std::llround(preset.duration * sampleRate)), 0.0f);
    uint32_t seed = 1;
    for (const auto& l : preset.layers) {
        // A length of 0 means up to the end of the preset. RenderNote drops whatever runs past it.
        float length = l.length > 0 ? l.length : preset.duration - l.start;
        NoteSpan n;
        n.start = l.start;
        // The release is taken out of the length: 0.5 s with a 0.1 s release holds for 0.4 s.
        n.gate = std::max(0.0f, length - l.release);
        n.fromHz = l.frequency;
        n.toHz = l.frequencyEnd;
        n.gain = l.volume;
        // Separate seeds keep two noise layers from being copies that merely add up louder.
        n.seed = seed++;
        if (l.waveform == Waveform::Noise && n.fromHz <= 0) n.toHz = 0;
        // The release must end inside the layer's length.
        SynthTone tone = l;
        // With a length of 0.2 and a release of 0.5, the gate is 0 and the release is cut to 0.2.
        // The copy is needed because the preset is const.
        tone.release = std::min(l.release, length);
        RenderNote(tone, n, sampleRate, out);
    }
    Finish(out, preset.volume);
    return out;
}

namespace {

// Where a pattern's loop ends and how far its tails may ring past it, in samples.
struct PatternLayout {
    double secondsPerBeat = 0, loopBeats = 0;
    // `room` includes the loop itself, the longest release after it and one spare sample for
    // rounding.
    size_t loopSamples = 0, room = 0;
};

PatternLayout LayOut(const MusicPattern& p, int sampleRate) {
    PatternLayout l;
    l.secondsPerBeat = 60.0 / p.tempo;
    l.loopBeats = static_cast<double>(p.bars) * p.beatsPerBar;
    if (l.loopBeats <= 0) {
        double longest = 0;
        for (const auto& v : p.voices)
            longest = std::max(longest, v.notes.beats);
        // Without bars, the longest voice is rounded up to whole bars: 9 beats at 4 to the bar
        // give 12. The small subtraction keeps a rounding error from adding an empty bar.
        l.loopBeats = std::ceil(longest / p.beatsPerBar - 1e-9) * p.beatsPerBar;
    }
    l.loopSamples = static_cast<size_t>(std::llround(l.loopBeats * l.secondsPerBeat * sampleRate));
    float longestRelease = 0;
    for (const auto& v : p.voices)
        longestRelease = std::max(longestRelease, v.release);
    l.room = l.loopSamples + static_cast<size_t>(std::ceil(longestRelease * sampleRate)) + 1;
    return l;
}

// Calls fn(voice, span) for each pitch the pattern plays, in the order they are rendered.
template <class Fn>
void ForEachNote(const MusicPattern& p, const PatternLayout& l, Fn&& fn) {
    for (size_t vi = 0; vi < p.voices.size(); ++vi) {
        const MusicVoice& v = p.voices[vi];
        // Such a voice would never advance `pass`, and the loop below would not end.
        if (v.notes.beats <= 0) continue;
        uint32_t seed = static_cast<uint32_t>(vi) * 7919u + 1;
        // A voice shorter than the loop repeats to fill it: 4 beats in a 16-beat loop play four
        // times.
        for (double pass = 0; pass < l.loopBeats - 1e-9; pass += v.notes.beats) {
            for (const auto& note : v.notes.notes) {
                double beat = pass + note.beat;
                if (beat >= l.loopBeats - 1e-9) break;
                // Counted before rests are skipped, so replacing a note with a rest leaves the
                // seeds of later notes alone. The pitches of a chord share one seed.
                ++seed;
                if (note.frequencies.empty()) continue;
                // The last note is held no further than the loop's end: a 2-beat note at beat 3 of
                // a 4-beat loop gets 1 beat.
                double beats = std::min(note.beats, l.loopBeats - beat);
                NoteSpan n;
                n.start = beat * l.secondsPerBeat;
                // The voice's gate is the share of the note that is held. The release follows
                // after it, so unlike in a preset it may ring into the next note.
                n.gate = beats * l.secondsPerBeat * v.gate;
                n.gain = v.volume;
                n.seed = seed;
                for (float hz : note.frequencies) {
                    n.fromHz = hz;
                    // The glide is in semitones: 12 ends an octave up, -12 an octave down.
                    n.toHz = v.glide != 0 ? hz * std::exp2(v.glide / 12) : 0;
                    fn(v, n);
                }
            }
        }
    }
}

// A looping track ends at its loop; a one-time track once its last tail has rung out.
size_t FinalSize(const MusicPattern& p, const PatternLayout& l, size_t lastEnd) {
    if (p.loop && l.loopSamples > 0) return l.loopSamples;
    // A one-time track lasts at least its full bars, even when the last notes are rests, and never
    // exceeds the rendered buffer.
    return std::clamp(lastEnd, l.loopSamples, l.room);
}

}  // namespace

// Gives the size RenderMusicPattern will return without computing a sample, so the clip's length
// is known before it is rendered. A change to either walk must be made to both.
size_t MusicPatternSampleCount(const MusicPattern& p, int sampleRate) {
    const PatternLayout l = LayOut(p, sampleRate);
    size_t lastEnd = 0;
    ForEachNote(p, l, [&](const MusicVoice& v, const NoteSpan& n) {
        lastEnd = std::max(lastEnd, NoteEnd(v, n, sampleRate));
    });
    return FinalSize(p, l, lastEnd);
}

std::vector<float> RenderMusicPattern(const MusicPattern& p, int sampleRate) {
    const PatternLayout l = LayOut(p, sampleRate);
    std::vector<float> out(l.room, 0.0f);
    size_t lastEnd = 0;
    ForEachNote(p, l, [&](const MusicVoice& v, const NoteSpan& n) {
        lastEnd = std::max(lastEnd, RenderNote(v, n, sampleRate, out));
    });
    // The remainder lets a tail longer than the loop wrap more than once: with 1000 loop samples,
    // sample 2300 adds to 300.
    if (p.loop && l.loopSamples > 0) {
        // Tails that ring past the loop's end belong to its start.
        for (size_t i = l.loopSamples; i < out.size(); ++i)
            out[i % l.loopSamples] += out[i];
    }
    // Must follow the wrapping, since it cuts off the tails of a looping track.
    out.resize(FinalSize(p, l, lastEnd));
    // Comes last because wrapped tails can raise the peak.
    Finish(out, p.volume);
    return out;
}

std::shared_ptr<AudioClip> SynthesizeClip(const Json& j, const std::string& id,
                                          const std::string& file, std::string& error) {
    if (!j.is_object()) {
        error =
            file + ": expected a sound preset or a note pattern object, found " + JsonTypeName(j);
        return nullptr;
    }
    auto clip = std::make_shared<AudioClip>();
    clip->id = id;
    clip->name = std::filesystem::path(id).filename().string();
    clip->sampleRate = kSynthSampleRate;
    const int rate = clip->sampleRate;
    // Either member marks a pattern, so one that lacks the other is reported as a pattern with a
    // missing member, not as a faulty preset.
    if (j.contains("tempo") || j.contains("voices")) {
        // Shared ownership, because std::function needs captures it can copy; the parsed pattern
        // then lives as long as the clip's render function.
        std::shared_ptr<const MusicPattern> pattern = ParseMusicPattern(j, file, error);
        if (!pattern) return nullptr;
        // Taken from the sample count, so the time at which a source wraps or ends agrees with the
        // samples rendered.
        clip->length = static_cast<float>(MusicPatternSampleCount(*pattern, rate)) / rate;
        clip->RenderLater([pattern, rate] { return RenderMusicPattern(*pattern, rate); });
    } else {
        std::shared_ptr<const SoundPreset> preset = ParseSoundPreset(j, file, error);
        if (!preset) return nullptr;
        clip->length = preset->duration;
        clip->RenderLater([preset, rate] { return RenderSoundPreset(*preset, rate); });
    }
    return clip;
}
