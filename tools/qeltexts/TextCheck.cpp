// The checks of a packed text folder against itself, the tables, the templates and the
// argument counts of the callers.
#include "tools/qeltexts/TextCheck.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <ostream>

#include "client/ui/framework/StringFormatter.h"
#include "client/ui/framework/TextManager.h"
#include "config/ConfigLibInterface.h"
#include "config/TableTsv.h"
#include "platform/ui/Font.h"
#include "tools/qeltexts/TextSource.h"

namespace fs = std::filesystem;

// Scans once from left to right and takes the digits that directly follow a single opening brace,
// so "{0:N2}" gives 0 and "{{0}}" gives nothing. A number used twice is in the set once. Braces
// are not paired here; RunTextCheck leaves that to a trial run of CompositeFormat.
std::set<int> PlaceholderNumbers(std::string_view t) {
  std::set<int> out;
  for (std::size_t i = 0; i < t.size(); ++i) {
    // A doubled brace stands for a literal one. The extra step passes its second half, which would
    // otherwise be taken for the start of a placeholder.
    if ((t[i] == '{' || t[i] == '}') && i + 1 < t.size() && t[i + 1] == t[i]) {
      ++i;
    } else if (t[i] == '{') {
      std::size_t j = i + 1;
      // Reading stops once n has reached 1000000, so n has at most seven digits and cannot
      // overflow an int however long the run of digits is.
      int n = 0;
      while (j < t.size() && t[j] >= '0' && t[j] <= '9' && n < 1000000) n = n * 10 + (t[j++] - '0');
      if (j > i + 1) out.insert(n);
      // One back, because the loop's own step adds it again: for "{12}" at i = 0, j ends at 3, i
      // becomes 2 and the scan goes on at the closing brace.
      i = j - 1;
    }
  }
  return out;
}

// Decodes the whole text first, so that each mark can be judged by the characters on both sides of
// it, then returns at the first misplaced one. A text with several bad marks therefore shows them
// one run at a time.
std::string MisplacedBreakMark(std::string_view t) {
  constexpr std::uint32_t kMark = 0x200B;
  std::vector<std::uint32_t> cps;
  std::vector<std::size_t> at;
  // The decoder sets len to the bytes it consumed; at[k] is the byte where code point cps[k]
  // starts.
  for (std::size_t i = 0, len = 0; i < t.size(); i += len) {
    at.push_back(i);
    cps.push_back(plat::DecodeUtf8(t, i, len));
  }
  // Counting the mark itself as blank is what catches two marks in a row.
  const auto blank = [](std::uint32_t cp) { return cp == ' ' || cp == '\t' || cp == '\n' || cp == 0x3000 || cp == 0xA0 || cp == kMark; };
  // Marks that belong to the letter before them: combining vowels and tones, and the Thai vowels,
  // the repeat mark and the abbreviation mark written after their consonant.
  const auto follows = [](std::uint32_t cp) {
    // The Thai ranges leave out 0xE40 to 0xE44, the vowels written before their consonant: these
    // can begin a word, so a mark may stand in front of them.
    return (cp >= 0x300 && cp <= 0x36F) || cp == 0xE2F || cp == 0xE30 || cp == 0xE31 || cp == 0xE32 || cp == 0xE33 ||
           (cp >= 0xE34 && cp <= 0xE3A) || cp == 0xE45 || (cp >= 0xE46 && cp <= 0xE4E);
  };
  const auto leads = [](std::uint32_t cp) { return cp >= 0xE40 && cp <= 0xE44; };  // เ แ โ ใ ไ
  // Nesting depths at the current character. A closing sign with nothing open is not counted, so a
  // stray one cannot push a depth below zero and hide a mark inside a later placeholder or tag.
  int brace = 0, angle = 0;
  for (std::size_t k = 0; k < cps.size(); ++k) {
    const std::uint32_t cp = cps[k];
    if (cp == '{') ++brace;
    else if (cp == '}' && brace > 0) --brace;
    else if (cp == '<') ++angle;
    else if (cp == '>' && angle > 0) --angle;
    if (cp != kMark) continue;
    // The position is in bytes, not characters. Thai letters take three bytes each in UTF-8, so in
    // two of them, a space, a mark and a further letter, the mark has k = 3 but is reported at
    // byte 7.
    const std::string where = " (byte " + std::to_string(at[k]) + ")";
    // The tests for the first and last place come before the others, which read cps[k - 1] and
    // cps[k + 1] and would run out of range there.
    if (k == 0) return "a zero-width space starts the text";
    if (k + 1 == cps.size()) return "a zero-width space ends the text";
    if (blank(cps[k - 1]) || blank(cps[k + 1])) return "a zero-width space beside a space, a line break or another one" + where;
    if (follows(cps[k + 1])) return "a zero-width space before a mark or vowel that belongs to the letter before it" + where;
    if (leads(cps[k - 1])) return "a zero-width space after a vowel written before its consonant" + where;
    if (brace > 0) return "a zero-width space inside a placeholder" + where;
    if (angle > 0) return "a zero-width space inside a rich-text tag" + where;
  }
  return {};
}

namespace {

// Empty optional when the file does not open; an empty file gives an empty string instead. Binary
// mode keeps the bytes as they are on every platform.
std::optional<std::string> ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Goes through the node tree depth first, adding each name to the path, so a problem line can
// point to the element: "a.json Shop/Root/Title" for the child Title of Root in template Shop. A
// UILTxt component without a key is still added, with an empty key, which RunTextCheck then
// reports.
void WalkTemplate(const nlohmann::json& node, const std::string& where, std::vector<std::pair<std::string, std::string>>& keys) {
  if (!node.is_object()) return;
  const std::string here = where + "/" + node.value("name", std::string("?"));
  if (node.contains("components") && node["components"].is_array())
    for (const auto& c : node["components"])
      if (c.is_object() && c.value("type", std::string()) == "UILTxt")
        keys.emplace_back(c.value("key", std::string()), here);
  if (node.contains("children") && node["children"].is_array())
    for (const auto& k : node["children"]) WalkTemplate(k, here, keys);
}

// The keys the tables name, each with where it comes from.
std::vector<std::pair<std::string, std::string>> TableKeys(const fs::path& folder, const TableKey& key) {
  // The config library is one shared instance, so it is reset before the key and the byte source
  // of this folder are set. Both must be in place before the first table is asked for.
  ConfigLibInterface::Reset();
  ConfigLibInterface& cfg = ConfigLibInterface::Instance();
  cfg.SetTableKey(key);
  // The folder is captured by value, so the handler does not depend on this function's argument if
  // it is kept longer than the call.
  cfg.SetBytesHandler([folder](const std::string& name) -> std::optional<std::vector<std::uint8_t>> {
    const std::optional<std::string> text = ReadText(folder / name);
    if (!text) return std::nullopt;
    return std::vector<std::uint8_t>(text->begin(), text->end());
  });
  // The keys are collected as strings of their own, not as references into the rows, so they stay
  // valid after the reset at the end. Duplicates are kept: a missing key is reported for each
  // place that names it.
  std::vector<std::pair<std::string, std::string>> keys;
  TableUnit& units = cfg.GetTableUnit();
  for (int id : units.GetUnitIdList()) {
    const std::string where = "tUnit " + std::to_string(id);
    for (const auto* row : units.GetUnitData(id)) keys.emplace_back(row->Ref().m_Name, where);
    // The detail window shows a title and a quote for every card of the shop.
    if (id < 10000) {
      keys.emplace_back("Unit_Title_" + std::to_string(id), where + " (detail window)");
      keys.emplace_back("Unit_Quote_" + std::to_string(id), where + " (detail window)");
    }
  }
  for (const auto& [id, levels] : cfg.GetSkillIds())
    for (const auto& [lv, row] : levels) {
      const std::string where = "tSkill " + std::to_string(static_cast<int>(id)) + " level " + std::to_string(lv);
      // Each level has its own row, and all four of its texts must exist, even if the levels share
      // keys.
      for (const std::string* k : {&row->Ref().Name, &row->Ref().Describe, &row->Ref().TipsName, &row->Ref().TipsDesc})
        keys.emplace_back(*k, where);
    }
  for (int id : cfg.GetAllItemIds()) {
    const TableItemData* row = cfg.GetItemData(id);
    if (!row) continue;
    keys.emplace_back(row->Ref().m_NameId, "tItems " + std::to_string(id));
    keys.emplace_back(row->Ref().m_DesId, "tItems " + std::to_string(id));
  }
  // Tries every value from 0 to 255 and passes over those without a row, so a synergy is checked
  // without a list of the ones in use.
  for (int spec = 0; spec < 256; ++spec) {
    const TableSynergyData* row = cfg.GetSynergyData(static_cast<eUnitSpec>(spec));
    if (!row) continue;
    const std::string where = "tSynergy " + std::to_string(spec);
    keys.emplace_back(row->Ref().m_Name, where);
    // Line 0 is the general line, line i the line of tier i, up to the last tier in use.
    int tiers = 0;
    // Keeps the last tier with a positive number instead of stopping at the first zero, so a gap
    // does not cut off later tiers. Numbers 2, 4, 0 give tiers = 2.
    for (std::size_t t = 0; t < row->Ref().m_TierRequiredNum.size(); ++t)
      if (row->Ref().m_TierRequiredNum[t] > 0) tiers = static_cast<int>(t) + 1;
    for (int i = 0; i <= tiers; ++i) keys.emplace_back(row->Ref().m_Desc + std::to_string(i), where + " line " + std::to_string(i));
  }
  for (const auto& [lv, row] : cfg.GetTableLeague().GetleagueTable()) keys.emplace_back(row->Ref().m_Name, "tLeague " + std::to_string(lv));
  for (const auto& [idx, row] : cfg.GetTableAvatar().GetAvatarTable()) keys.emplace_back(row->Ref().m_Name, "tAvatar " + std::to_string(idx));
  for (const auto* row : cfg.GetTablePayment().GetPaymentDataList()) keys.emplace_back(row->Ref().m_Name, "tPayment");
  ConfigLibInterface::Reset();
  return keys;
}

}  // namespace

// Reads just the folder itself, not its subfolders. On failure keys may already hold entries from
// files read earlier, so the caller should not use it then.
bool CollectTemplateKeys(const fs::path& folder, std::vector<std::pair<std::string, std::string>>& keys, std::string& error) {
  std::error_code ec;
  std::vector<fs::path> files;
  // The error_code forms report failure through ec instead of throwing. Both a failed open and a
  // failed step end the loop, and the test after it tells them from a normal end.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().extension() == ".json") files.push_back(it->path());
  if (ec) {
    error = "cannot read the folder " + folder.string();
    return false;
  }
  // Directory order is unspecified; sorting gives the same order of problem lines on every run.
  std::sort(files.begin(), files.end());
  for (const fs::path& f : files) {
    const std::optional<std::string> text = ReadText(f);
    nlohmann::json doc;
    try {
      // Thrown inside the try so that an unreadable file and a JSON syntax error share the handler
      // that puts the file name in front.
      if (!text) throw std::runtime_error("cannot be read");
      doc = nlohmann::json::parse(*text);
    } catch (const std::exception& e) {
      error = f.filename().string() + ": " + e.what();
      return false;
    }
    // A JSON file without a "templates" object is passed over without an error, since the folder
    // may hold other data.
    if (doc.is_object() && doc.contains("templates") && doc["templates"].is_object())
      for (auto it = doc["templates"].begin(); it != doc["templates"].end(); ++it)
        WalkTemplate(it.value(), f.filename().string() + " " + it.key(), keys);
  }
  return true;
}

// Takes the list line by line. For "- Names (short) (`TEXT_SP`): `A` same, `B` same" it puts A and
// B into the set of SP. An unknown TEXT_ name or an unclosed backtick fails with the line number,
// and kept then holds what was read up to there.
bool ParseKeptEnglish(std::string_view list, KeptEnglish& kept, std::string& error) {
  kept = KeptEnglish{};
  std::size_t lineNo = 0;
  for (std::size_t at = 0; at < list.size();) {
    std::size_t end = list.find('\n', at);
    if (end == std::string_view::npos) end = list.size();
    const std::string_view line = list.substr(at, end - at);
    // Steps past the line feed. After a last line without one, at is greater than the size, which
    // ends the loop.
    at = end + 1;
    ++lineNo;
    if (line.rfind("- ", 0) != 0) continue;
    const std::size_t close = line.find("`): ");
    if (close == std::string_view::npos) continue;
    // Searches backwards from the closing part, so earlier parentheses in the description are not
    // mistaken for the file name.
    const std::size_t open = line.rfind("(`", close);
    if (open == std::string_view::npos) continue;
    const std::string_view who = line.substr(open + 2, close - open - 2);
    int only = -1;  // -1: every language
    if (who.rfind("TEXT_", 0) == 0) {
      // Starts at 1 to leave out English, so a line for TEXT_EN is an error too.
      for (int l = 1; l < TextManager::LANGUAGE_COUNT; ++l)
        if (who == TextManager::FILENAME[static_cast<std::size_t>(l)]) only = l;
      if (only < 0) {
        error = "line " + std::to_string(lineNo) + ": " + std::string(who) + " is not one of the twelve other languages";
        return false;
      }
    } else if (who != "lang/ALL.txt") {
      // Lines about other files are not part of the list, while a wrong TEXT_ name above is taken
      // as a mistake and stops the parse.
      continue;
    }
    // The keys are the backticked words after the "`): "; the texts shown beside them are not.
    for (std::size_t i = close + 4; i < line.size();) {
      const std::size_t a = line.find('`', i);
      if (a == std::string_view::npos) break;
      const std::size_t b = line.find('`', a + 1);
      if (b == std::string_view::npos) {
        error = "line " + std::to_string(lineNo) + ": unclosed backtick";
        return false;
      }
      std::string key(line.substr(a + 1, b - a - 1));
      (only < 0 ? kept.m_Every : kept.m_Own[static_cast<std::size_t>(only)]).insert(std::move(key));
      i = b + 1;
    }
  }
  return true;
}

// Loads the header and languages first, then runs each further check whose option is set. Problems
// in the texts are printed and counted so that one run shows many of them, while an input that
// cannot be used ends the run with 2, even after problems were printed.
int RunTextCheck(const TextCheckOptions& o, std::ostream& out, std::ostream& err) {
  std::error_code ec;
  if (!fs::is_directory(o.m_Folder, ec)) {
    err << "qeltexts: " << o.m_Folder.string() << " is not a folder\n";
    return 2;
  }
  int problems = 0;
  auto problem = [&](const std::string& line) {
    out << line << "\n";
    ++problems;
  };

  // The files: readable, one key per text.
  std::vector<std::string> keys;
  std::string error;
  // A header that does not read ends the check at once, as the rest goes by its keys, but counts
  // as a problem (1), not as unreadable input (2).
  if (!ReadTextFile(o.m_Folder / TextManager::HEADERNAME, keys, error)) {
    problem(error);
    return 1;
  }
  // Maps each key to its id. emplace does not overwrite, so for a repeated key the first id stays
  // and the message can name both.
  std::map<std::string, int, std::less<>> ids;
  for (std::size_t n = 0; n < keys.size(); ++n) {
    if (keys[n].empty()) problem(std::string(TextManager::HEADERNAME) + ": id " + std::to_string(n) + " has an empty key");
    else if (!ids.emplace(keys[n], static_cast<int>(n)).second)
      problem(std::string(TextManager::HEADERNAME) + ": key " + keys[n] + " given twice (ids " +
              std::to_string(ids[keys[n]]) + " and " + std::to_string(n) + ")");
  }
  std::array<std::vector<std::string>, TextManager::LANGUAGE_COUNT> texts;
  for (int l = 0; l < TextManager::LANGUAGE_COUNT; ++l) {
    const char* name = TextManager::FILENAME[static_cast<std::size_t>(l)];
    auto& t = texts[static_cast<std::size_t>(l)];
    if (!ReadTextFile(o.m_Folder / name, t, error)) {
      problem(error);
      // Left empty, the language is passed over by the later loops, which stop at t.size();
      // otherwise one unreadable file would be reported again for its keys.
      t.clear();
    } else if (t.size() != keys.size()) {
      problem(std::string(name) + ": " + std::to_string(t.size()) + " texts for " + std::to_string(keys.size()) + " keys");
    }
  }
  // English is complete: every key but the unused fillers has its text.
  const auto& en = texts[TextManager::EN];
  for (std::size_t n = 0; n < keys.size() && n < en.size(); ++n)
    if (en[n].empty() && keys[n].rfind("Unused_", 0) != 0) problem("EN " + keys[n] + " (id " + std::to_string(n) + "): no English text");

  // Zero-width spaces only where a line may break between two words.
  for (int l = 0; l < TextManager::LANGUAGE_COUNT; ++l) {
    const auto& t = texts[static_cast<std::size_t>(l)];
    for (std::size_t n = 0; n < keys.size() && n < t.size(); ++n)
      if (const std::string why = MisplacedBreakMark(t[n]); !why.empty())
        problem(LanguageCode(l) + " " + keys[n] + " (id " + std::to_string(n) + "): " + why);
  }

  // Used for every outside source of keys: tables, templates and the argument list.
  auto need = [&](const std::string& key, const std::string& where) {
    if (key.empty()) problem(where + ": names an empty text key");
    else if (!ids.count(key)) problem(where + ": names the text key " + key + ", which the header lacks");
  };
  if (o.m_Tables) {
    try {
      for (const auto& [key, where] : TableKeys(*o.m_Tables, o.m_TableKey.value_or(TableKey{}))) need(key, where);
    } catch (const std::exception& e) {
      err << "qeltexts: the tables of " << o.m_Tables->string() << " do not load: " << e.what() << "\n";
      return 2;
    }
  }
  if (o.m_Templates) {
    std::vector<std::pair<std::string, std::string>> used;
    if (!CollectTemplateKeys(*o.m_Templates, used, error)) {
      err << "qeltexts: " << error << "\n";
      return 2;
    }
    for (const auto& [key, where] : used) need(key, where);
  }

  // Placeholders: a listed text takes exactly its callers' arguments in every language; any
  // other text has none (its callers show it as it is).
  std::map<std::string, int, std::less<>> arguments;
  if (o.m_Arguments) {
    const std::optional<std::string> text = ReadText(*o.m_Arguments);
    TsvTable table;
    if (!text || !ParseTsv(*text, table, error) || table.m_Columns < 2) {
      err << "qeltexts: " << o.m_Arguments->string() << ": " << (text ? error : "cannot be read") << "\n";
      return 2;
    }
    for (std::int32_t r = 0; r < table.m_Rows; ++r) {
      const std::string& key = table.m_Cells[static_cast<std::size_t>(r * table.m_Columns)];
      const std::string& count = table.m_Cells[static_cast<std::size_t>(r * table.m_Columns + 1)];
      // At most two digits are accepted, so the count lies between 0 and 99 and std::stoi can
      // neither throw nor overflow.
      if (count.empty() || count.find_first_not_of("0123456789") != std::string::npos || count.size() > 2) {
        err << "qeltexts: " << o.m_Arguments->string() << " line " << r + 2 << ": bad argument count \"" << count << "\"\n";
        return 2;
      }
      arguments[key] = std::stoi(count);
      need(key, o.m_Arguments->filename().string() + " line " + std::to_string(r + 2));
    }
    for (std::size_t n = 0; n < keys.size(); ++n) {
      const auto it = arguments.find(keys[n]);
      // A text missing from the list counts as having no arguments, the same as one listed with 0.
      const int count = it == arguments.end() ? 0 : it->second;
      const std::set<int> english = n < en.size() ? PlaceholderNumbers(en[n]) : std::set<int>();
      for (int l = 0; l < TextManager::LANGUAGE_COUNT; ++l) {
        const auto& t = texts[static_cast<std::size_t>(l)];
        if (n >= t.size()) continue;
        const std::string where = LanguageCode(l) + " " + keys[n] + " (id " + std::to_string(n) + ")";
        const std::set<int> used = PlaceholderNumbers(t[n]);
        if (count == 0) {
          if (!used.empty()) problem(where + ": has placeholders, but no caller fills them");
          continue;
        }
        try {
          // A trial run: the result is dropped and just an exception matters. Every argument is
          // the number 1, as the list gives their count but not their types.
          CompositeFormat(FormatProvider::Invariant(), t[n], std::vector<FormatArg>(static_cast<std::size_t>(count), FormatArg(1)));
        } catch (const std::exception& e) {
          problem(where + ": does not format with the " + std::to_string(count) + " arguments its callers pass: " + e.what());
          continue;
        }
        // Compares sets, so a translation may reorder or repeat placeholders: "{1}: {0}" agrees
        // with "{0} / {1}", but "{0}" alone does not.
        if (used != english) problem(where + ": uses other placeholders than the English text");
      }
    }
  }
  // English shown in another language: every text that equals its English text must be kept
  // so on purpose in the list, and every text the list keeps must still read as in English.
  if (o.m_English) {
    const std::optional<std::string> text = ReadText(*o.m_English);
    KeptEnglish kept;
    if (!text || !ParseKeptEnglish(*text, kept, error)) {
      err << "qeltexts: " << o.m_English->string() << ": " << (text ? error : "cannot be read") << "\n";
      return 2;
    }
    const std::string list = o.m_English->filename().string();
    for (int l = 1; l < TextManager::LANGUAGE_COUNT; ++l) {
      const auto& t = texts[static_cast<std::size_t>(l)];
      const auto& own = kept.m_Own[static_cast<std::size_t>(l)];
      std::vector<std::string> shown;
      for (std::size_t n = 0; n < keys.size() && n < t.size() && n < en.size(); ++n) {
        // An empty English text is left out, since an equally empty translation shows nothing in
        // English.
        if (en[n].empty() || t[n] != en[n] || kept.m_Every.count(keys[n]) || own.count(keys[n])) continue;
        shown.push_back(keys[n] + " (id " + std::to_string(n) + ")");
      }
      if (!shown.empty()) {
        // All of a language's unlisted texts make one line and one problem. At most 12 are named:
        // with 15 the line ends in "and 3 more".
        std::string line = LanguageCode(l) + ": the English text shows for " + std::to_string(shown.size()) +
                           (shown.size() == 1 ? " key" : " keys") + " that " + list + " does not keep on purpose:";
        for (std::size_t i = 0; i < shown.size() && i < 12; ++i) line += (i ? ", " : " ") + shown[i];
        if (shown.size() > 12) line += " and " + std::to_string(shown.size() - 12) + " more";
        problem(line);
      }
      for (const std::string& key : own) {
        const auto it = ids.find(key);
        if (it == ids.end()) {
          problem(list + ": keeps the text key " + key + " as in English, which the header lacks");
          continue;
        }
        const std::size_t n = static_cast<std::size_t>(it->second);
        // The bounds matter when a file was unreadable or short; such a text cannot be compared
        // and its file has been reported already.
        if (n < t.size() && n < en.size() && t[n] != en[n])
          problem(LanguageCode(l) + " " + key + " (id " + std::to_string(n) + "): " + list +
                  " keeps it as in English, but it is translated");
      }
    }
    // For the keys kept in every language just their existence is checked, because a language may
    // still have its own text for them.
    for (const std::string& key : kept.m_Every)
      if (!ids.count(key)) problem(list + ": keeps the text key " + key + " as in English, which the header lacks");
  }
  return problems ? 1 : 0;
}
