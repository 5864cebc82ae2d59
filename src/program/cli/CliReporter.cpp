/*
 * Reports a run on `out`, as plain text or as one JSON object a line, and keeps the counts behind
 * the progress figures and the summary. Start comes first, because it sets the total, the clock
 * and the dry-run flag that later calls read. Plan, Done, Skipped and Failed each count one
 * picture as handled, and the last three then refresh the progress. Lines go out through Emit,
 * which first wipes the bar so that the two do not mix on a terminal. Summary closes with the
 * totals and repeats each skipped or failed picture with its reason.
 */
#include "src/program/cli/CliReporter.h"

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "src/model/effectmodel/PixelBudget.h"

namespace {

using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

// The length of the UTF-8 character at `at`, or 0 when the bytes there are not one (an overlong
// form, a surrogate, beyond U+10FFFF, cut short).
size_t Utf8Length(const std::string& text, size_t at) {
    // Through unsigned char, since a plain char may be signed and bytes from 0x80 up would then
    // compare as negative.
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return 1;
    size_t length = 0;
    uint32_t point = 0;
    // Starts at 0xC2 because 0xC0 and 0xC1 could only begin overlong forms of ASCII. The mask
    // keeps the lead byte's share of the code point.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        point = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        point = lead & 0x07;
    } else {
        return 0;
    }
    // Tested before the loop, so that it does not read past the end when a character is cut short.
    if (at + length > text.size()) return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        // Each following byte adds six bits: C3 A9 gives 0x03, then 0x03 << 6 | 0x29 = 0xE9, the
        // letter é.
        point = (point << 6) | (byte(at + i) & 0x3F);
    }
    // The lead byte alone does not rule these out: E0 80 80 comes to 0, an overlong form, and ED
    // A0 80 comes to 0xD800, a surrogate.
    if ((length == 3 && (point < 0x800 || (point >= 0xD800 && point <= 0xDFFF))) ||
        (length == 4 && (point < 0x10000 || point > 0x10FFFF)))
        return 0;
    return length;
}

// A text as a JSON string. A file name is bytes, not always UTF-8 (a Latin-1 name from an old
// camera card): each byte that is not part of a UTF-8 character is written as the escape
// \udc80-\udcff of Python's "surrogateescape" (os.fsdecode), so the line stays valid JSON and the
// name's bytes can be had back (os.fsencode).
void Text(Writer& writer, const char* key, const std::string& value) {
    writer.Key(key);
    std::string json = "\"";
    for (size_t at = 0; at < value.size();) {
        const size_t length = Utf8Length(value, at);
        const unsigned char c = static_cast<unsigned char>(value[at]);
        // Room for the longest escape: six characters and the closing null.
        char escape[8];
        if (length == 0) {
            std::snprintf(escape, sizeof escape, "\\udc%02x", c);
            json += escape;
            ++at;
            continue;
        }
        if (c == '"' || c == '\\') {
            json += '\\';
            json += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            json += escape;
        } else {
            // A character of several bytes is copied whole, unescaped.
            json.append(value, at, length);
        }
        at += length;
    }
    json += '"';
    writer.RawValue(json.c_str(), json.size(), rapidjson::kStringType);
}

// One event as a line of JSON: {"event": event, ...what `fields` writes}.
template <typename Fields>
std::string JsonLine(const char* event, const Fields& fields) {
    // `fields` runs inside the open object and must write complete key and value pairs. The result
    // has no newline; Emit adds it.
    rapidjson::StringBuffer buffer;
    Writer writer(buffer);
    writer.StartObject();
    Text(writer, "event", event);
    fields(writer);
    writer.EndObject();
    return buffer.GetString();
}

// "capped_from": the size asked of an output the limits made smaller; nothing for one that was not.
void CappedFrom(Writer& writer, const CliReporter::Capped& cap) {
    // A width of 0 marks an output that was not capped. CappedNote and the counting in Plan and
    // Done use the same test, so a change here belongs there too.
    if (cap.width <= 0) return;
    writer.Key("capped_from");
    writer.StartObject();
    writer.Key("width");
    writer.Int(cap.width);
    writer.Key("height");
    writer.Int(cap.height);
    writer.EndObject();
}

std::string Clock(double seconds) {
    // Progress passes -1 while no time can be estimated.
    if (!std::isfinite(seconds) || seconds < 0) return "--:--";
    // Rounded before it is split, so 59.6 seconds shows as "01:00" and not as a count of 60
    // seconds.
    const long whole = std::lround(seconds);
    char text[32];
    // 3725 seconds gives "1:02:05" and 125 gives "02:05".
    if (whole >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", whole / 3600, whole / 60 % 60, whole % 60);
    else
        std::snprintf(text, sizeof text, "%02ld:%02ld", whole / 60, whole % 60);
    return text;
}

}  // namespace

// The bar is kept only for a terminal and without JSON. Otherwise the pointer is null, which is
// what Progress and ClearBar test.
CliReporter::CliReporter(std::FILE* out, std::FILE* bar, bool json)
    : out(out), bar(bar && isatty(fileno(bar)) && !json ? bar : nullptr), json(json) {}

// Flushed after each line, so a program reading through a pipe gets events as they happen.
void CliReporter::Emit(const std::string& line) {
    ClearBar();
    std::fputs(line.c_str(), out);
    std::fputc('\n', out);
    std::fflush(out);
}

void CliReporter::Start(size_t count, int shardIndex, int shardCount, size_t allInputs, bool dry) {
    total = count;
    dryRun = dry;
    // The steady clock does not jump when the system time is set, which would upset the rate.
    started = std::chrono::steady_clock::now();
    if (json) {
        Emit(JsonLine("start", [&](Writer& writer) {
            writer.Key("pictures");
            writer.Uint64(count);
            writer.Key("inputs");
            writer.Uint64(allInputs);
            writer.Key("shard");
            writer.Int(shardIndex);
            writer.Key("shards");
            writer.Int(shardCount);
            writer.Key("dry_run");
            writer.Bool(dry);
        }));
    } else if (shardCount > 1) {
        // Text output announces only a divided run; JSON gets its start event in every case.
        Emit("share " + std::to_string(shardIndex) + "/" + std::to_string(shardCount) + ": " +
             std::to_string(count) + " of " + std::to_string(allInputs) + " pictures");
    }
}

std::string CliReporter::ShortenedNote(const std::string& shortenedFrom) {
    if (shortenedFrom.empty()) return std::string();
    return " (name shortened from " + shortenedFrom + ", longer than this system allows)";
}

std::string CliReporter::CappedNote(const Capped& cap) {
    if (cap.width <= 0) return std::string();
    // The window's words: the request, the limit, what was asked, and that the output is the largest
    // within the limit.
    const std::string asked = cap.requestFull + " would give " + std::to_string(cap.width) + "x" +
                              std::to_string(cap.height) + "; the output is the largest ";
    // A positive `textureSide` means that the side limit did the capping; otherwise the pixel
    // budget is named.
    if (cap.textureSide > 0) {
        const std::string side = std::to_string(cap.textureSide);
        return " (" + cap.request + " capped at " + side + " px: " + asked + "with no side above " + side +
               " pixels)";
    }
    // Whole megapixels: the division drops any remainder.
    const std::string megapixels = std::to_string(PixelBudget::kMaxPixels / 1'000'000);
    return " (" + cap.request + " capped at " + megapixels + " MP: " + asked + "within " + megapixels +
           " megapixels and " + std::to_string(PixelBudget::kMaxSide) + " pixels a side)";
}

std::string CliReporter::ChoiceNote(const Choice& choice) const {
    // Only the text needs `verbose`; the JSON events carry the choice regardless. The style is
    // noted here only along with a network, while JSON writes the two independently.
    if (!verbose || choice.network.empty()) return std::string();
    std::string note = " [" + choice.network + (choice.because.empty() ? std::string() : ": " + choice.because) + "]";
    if (!choice.style.empty())
        note += " [style " + choice.style + (choice.styleBecause.empty() ? std::string() : ": " + choice.styleBecause) + "]";
    return note;
}

void CliReporter::Plan(const std::string& input, const std::string& output, int width, int height,
                       const std::string& shortenedFrom, const Capped& cap, const Choice& choice) {
    // `planned` feeds the summary of a dry run. Unlike the other outcomes, a plan refreshes no
    // progress.
    ++planned;
    ++handled;
    if (!shortenedFrom.empty()) ++shortened;
    if (cap.width > 0) ++outputsCapped;
    if (json) {
        Emit(JsonLine("plan", [&](Writer& writer) {
            Text(writer, "input", input);
            Text(writer, "output", output);
            writer.Key("width");
            writer.Int(width);
            writer.Key("height");
            writer.Int(height);
            if (!shortenedFrom.empty()) Text(writer, "shortened_from", shortenedFrom);
            CappedFrom(writer, cap);
            if (!choice.network.empty()) {
                Text(writer, "network", choice.network);
                Text(writer, "chosen_because", choice.because);
            }
            if (!choice.style.empty()) {
                Text(writer, "style", choice.style);
                Text(writer, "style_chosen_because", choice.styleBecause);
            }
        }));
    } else {
        Emit(input + " -> " + output + " (" + std::to_string(width) + "x" + std::to_string(height) + ")" +
             ShortenedNote(shortenedFrom) + CappedNote(cap) + ChoiceNote(choice));
    }
}

void CliReporter::Done(const std::string& input, const std::string& output, int width, int height,
                       bool wasDone, const std::string& shortenedFrom, const Capped& cap,
                       const Choice& choice) {
    ++handled;
    if (!shortenedFrom.empty()) ++shortened;
    if (cap.width > 0) ++outputsCapped;
    // A picture finished earlier counts as handled but not as worked, because it took no time now
    // and would make the rate look too high.
    if (wasDone)
        ++resumed;
    else {
        ++exported;
        ++worked;
    }
    if (json) {
        Emit(JsonLine("done", [&](Writer& writer) {
            Text(writer, "input", input);
            Text(writer, "output", output);
            // Without a known size the JSON leaves both keys out rather than writing zeros.
            if (width > 0) {
                writer.Key("width");
                writer.Int(width);
                writer.Key("height");
                writer.Int(height);
            }
            writer.Key("resumed");
            writer.Bool(wasDone);
            if (!shortenedFrom.empty()) Text(writer, "shortened_from", shortenedFrom);
            CappedFrom(writer, cap);
            if (!choice.network.empty()) {
                Text(writer, "network", choice.network);
                Text(writer, "chosen_because", choice.because);
            }
            if (!choice.style.empty()) {
                Text(writer, "style", choice.style);
                Text(writer, "style_chosen_because", choice.styleBecause);
            }
        }));
    } else {
        Emit(input + " -> " + output + (wasDone ? " (already exported)" : "") + ShortenedNote(shortenedFrom) +
             CappedNote(cap) + ChoiceNote(choice));
    }
    Progress();
}

// A remark only: it changes no count, so the picture still needs its own outcome from another
// call.
void CliReporter::Note(const std::string& input, const std::string& note) {
    if (json) {
        Emit(JsonLine("note", [&](Writer& writer) {
            Text(writer, "input", input);
            Text(writer, "note", note);
        }));
    } else {
        Emit(input + ": note: " + note);
    }
}

void CliReporter::Skipped(const std::string& input, const std::string& reason) {
    NotExported("skipped", skipped, input, reason);
}

void CliReporter::Failed(const std::string& input, const std::string& reason) {
    NotExported("failed", failed, input, reason);
}

// `event` serves both as the JSON event name and as the word in the text line. `list` is the
// member that Summary later reads, so the reason is kept as well as printed.
void CliReporter::NotExported(const char* event, std::vector<std::pair<std::string, std::string>>& list,
                              const std::string& input, const std::string& reason) {
    ++handled;
    list.emplace_back(input, reason);
    if (json) {
        Emit(JsonLine(event, [&](Writer& writer) {
            Text(writer, "input", input);
            Text(writer, "reason", reason);
        }));
    } else {
        Emit(input + ": " + event + ": " + reason);
    }
    Progress();
}

void CliReporter::Progress() {
    if (dryRun) return;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Only pictures exported in this run count. With 100 pictures, 40 resumed and 10 exported in
    // 20 seconds, the rate is 0.5, 50 are left and the estimate is 100 seconds.
    const double rate = seconds > 0 && worked > 0 ? worked / seconds : 0.0;
    // Both counts are unsigned, so a plain subtraction would wrap round to a huge number if more
    // were handled than announced.
    const size_t left = total > handled ? total - handled : 0;
    // -1 stands for unknown, as before the first export; JSON then writes null and the bar
    // "--:--".
    const double eta = rate > 0 ? left / rate : -1.0;
    if (json) {
        Emit(JsonLine("progress", [&](Writer& writer) {
            writer.Key("handled");
            writer.Uint64(handled);
            writer.Key("pictures");
            writer.Uint64(total);
            writer.Key("rate");
            // Rounded to three decimals, so 0.123456 is written as 0.123.
            writer.Double(std::round(rate * 1000) / 1000);
            writer.Key("eta_seconds");
            if (eta >= 0)
                writer.Double(std::round(eta * 10) / 10);
            else
                writer.Null();
        }));
        return;
    }
    if (!bar) return;
    const int width = 30;
    // Multiplied before dividing, or the whole-number division would give 0 until the end: 50 of
    // 100 fills 30 * 50 / 100 = 15 places. An empty run shows a full bar and avoids dividing by
    // zero.
    const int filled = total ? static_cast<int>(width * handled / total) : width;
    // The carriage return, with no newline at the end, lets each drawing overwrite the one before.
    std::string line = "\r[" + std::string(filled, '#') + std::string(width - filled, '.') + "] " +
                       std::to_string(handled) + "/" + std::to_string(total);
    char figures[64];
    std::snprintf(figures, sizeof figures, "  %.2f pictures/s  left %s", rate, Clock(eta).c_str());
    line += figures;
    std::fputs(line.c_str(), bar);
    std::fflush(bar);
    barShown = true;
}

void CliReporter::ClearBar() {
    // Nothing is written unless a bar is on the screen, so lines that follow one another cause no
    // needless control codes.
    if (!bar || !barShown) return;
    // Back to the start of the line, then the terminal's code to erase to its end.
    std::fputs("\r\033[K", bar);
    std::fflush(bar);
    barShown = false;
}

void CliReporter::Summary(bool interrupted) {
    // Pictures without any outcome: 100 announced and 97 handled leaves 3.
    const size_t notDone = total > handled ? total - handled : 0;
    if (json) {
        Emit(JsonLine("summary", [&](Writer& writer) {
            writer.Key("pictures");
            writer.Uint64(total);
            // The key itself changes with the kind of run, so a reader finds either "planned" or
            // "exported", not both.
            writer.Key(dryRun ? "planned" : "exported");
            writer.Uint64(dryRun ? planned : exported);
            writer.Key("already_exported");
            writer.Uint64(resumed);
            writer.Key("interrupted");
            writer.Bool(interrupted);
            writer.Key("not_started");
            writer.Uint64(notDone);
            writer.Key("names_shortened");
            writer.Uint64(shortened);
            writer.Key("outputs_capped");
            writer.Uint64(outputsCapped);
            for (const auto* list : {&skipped, &failed}) {
                // The address tells which of the two lists the loop is on. Both arrays are written
                // even when empty.
                writer.Key(list == &skipped ? "skipped" : "failed");
                writer.StartArray();
                for (const auto& [input, reason] : *list) {
                    writer.StartObject();
                    Text(writer, "input", input);
                    Text(writer, "reason", reason);
                    writer.EndObject();
                }
                writer.EndArray();
            }
        }));
        return;
    }
    std::string line = dryRun ? std::to_string(planned) + " planned" : std::to_string(exported) + " exported";
    // Counts of zero are left out of the text, except for skipped and failed, which are always
    // given. JSON writes all its keys.
    if (resumed) line += ", " + std::to_string(resumed) + " already exported";
    line += ", " + std::to_string(skipped.size()) + " skipped, " + std::to_string(failed.size()) + " failed";
    if (shortened)
        line += ", " + std::to_string(shortened) + (shortened == 1 ? " name" : " names") + " shortened";
    if (outputsCapped)
        line +=
            ", " + std::to_string(outputsCapped) + (outputsCapped == 1 ? " output" : " outputs") + " capped";
    if (interrupted) line += "; stopped with " + std::to_string(notDone) + " not started";
    Emit(line);
    // Repeated after the totals, since the first mention may have scrolled far away in a long run.
    for (const auto& [input, reason] : skipped) Emit("  skipped " + input + ": " + reason);
    for (const auto& [input, reason] : failed) Emit("  failed " + input + ": " + reason);
}
