// The plain way of exporting the requests "Бюджет.Заявки", the baseline of
// the host roads benchmark's export: one select of the rows and the columns
// the export writes (the layer's fields, then its system fields), the state
// named from its enumeration read once, and the same XML document written
// straight into a string (attributes in the export's order, the empty ones
// listed in "Internal_NullFields", CR LF between elements), converted to
// windows-1251 with iconv. No engine and no layers: plain SOCI.
// Usage: export_plain DATABASE OUT (the client's environment as for isql)
#include <iconv.h>
// The installed SOCI announces Boost conveniences; none is used here.
#include <soci/soci-config.h>
#undef SOCI_HAVE_BOOST
#undef SOCI_HAVE_BOOST_DATE_TIME
#include <soci/soci.h>
#include <soci/firebird/soci-firebird.h>

#include <charconv>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <map>
#include <string>

namespace {

// Characters below 32 but tab, LF and CR become blanks (as the export
// does), then the attribute is escaped as the XML writer escapes it.
void Attr(std::string& out, const char* name, const std::string& value) {
  out += ' ';
  out += name;
  out += "=\"";
  for (char c : value) {
    const unsigned char u = static_cast<unsigned char>(c);
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\r': out += "&#13;"; break;
      case '\n': out += "&#10;"; break;
      default: out += (u < 32 && u != 9) ? ' ' : c;
    }
  }
  out += '"';
}

std::string Int(int v) { return std::to_string(v); }

std::string Decimal(double v) {
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  return std::string(buf, r.ptr);
}

std::string Date(const std::tm& t) {
  char buf[80];
  if (t.tm_hour || t.tm_min || t.tm_sec)
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d %02d:%02d:%02d", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900,
                  t.tm_hour, t.tm_min, t.tm_sec);
  else
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900);
  return buf;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: export_plain DATABASE OUT\n";
    return 2;
  }
  try {
    soci::session s(*soci::factory_firebird(), std::string("service=") + argv[1] + " user=SYSDBA charset=UTF8");
    std::map<int, std::string> states;
    {
      int val = 0;
      std::string name;
      soci::statement st = (s.prepare << "select Val, Name from EnumValues where EnumRef = 3000", soci::into(val),
                            soci::into(name));
      st.execute();
      while (st.fetch()) states[val] = name;
    }
    int id = 0, org = 0, state = 0, docState = 0, account = 0, lockStatus = 0;
    std::string number, rejectCause, lockInfo;
    std::tm date{}, accept{}, reject{}, open{}, close{};
    double sum = 0;
    soci::indicator iNumber, iDate, iOrg, iState, iSum, iId, iDocState, iAccount, iAccept, iReject, iCause, iLock,
        iLockInfo, iOpen, iClose;
    soci::statement st =
        (s.prepare << "select StrField00, DateField00, IntField00, IntField01, FloatField00, ID, DocStateRef, "
                      "FacialAccCls, AcceptDate, RejectDate, RejectCause, LockStatus, LockInfo, DateOpen, DateClose "
                      "from LayerData where LayerRef = 1100",
         soci::into(number, iNumber), soci::into(date, iDate), soci::into(org, iOrg), soci::into(state, iState),
         soci::into(sum, iSum), soci::into(id, iId), soci::into(docState, iDocState), soci::into(account, iAccount),
         soci::into(accept, iAccept), soci::into(reject, iReject), soci::into(rejectCause, iCause),
         soci::into(lockStatus, iLock), soci::into(lockInfo, iLockInfo), soci::into(open, iOpen),
         soci::into(close, iClose));
    st.execute();
    std::string xml = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n"
                      "<Компонент Класс=\"Бюджет.Заявки\" ВерсияСинхронизатора=\"100\">";
    std::string nulls;
    // A field written as its text, or named in the null list when empty.
    const auto field = [&](const char* name, soci::indicator ind, const auto& text) {
      if (ind == soci::i_null) {
        if (!nulls.empty()) nulls += ',';
        nulls += name;
        return;
      }
      const std::string value = text();
      if (value.empty()) {
        if (!nulls.empty()) nulls += ',';
        nulls += name;
      } else {
        Attr(xml, name, value);
      }
    };
    while (st.fetch()) {
      nulls.clear();
      xml += "\r\n<Объект";
      field("Номер", iNumber, [&] { return number; });
      field("Дата", iDate, [&] { return Date(date); });
      field("Организация", iOrg, [&] { return Int(org); });
      field("Состояние", iState, [&] {
        auto at = states.find(state);
        return at != states.end() ? at->second : Int(state);
      });
      field("Сумма", iSum, [&] { return Decimal(sum); });
      field("ID", iId, [&] { return Int(id); });
      field("DocStateRef", iDocState, [&] { return Int(docState); });
      field("FacialAccCls", iAccount, [&] { return Int(account); });
      field("AcceptDate", iAccept, [&] { return Date(accept); });
      field("RejectDate", iReject, [&] { return Date(reject); });
      field("RejectCause", iCause, [&] { return rejectCause; });
      field("LockStatus", iLock, [&] { return Int(lockStatus); });
      field("LockInfo", iLockInfo, [&] { return lockInfo; });
      field("DateOpen", iOpen, [&] { return Date(open); });
      field("DateClose", iClose, [&] { return Date(close); });
      if (!nulls.empty()) Attr(xml, "Internal_NullFields", nulls);
      xml += "/>";
    }
    xml += "\r\n</Компонент>";

    iconv_t cd = iconv_open("WINDOWS-1251", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no conversion to windows-1251");
    std::string out(xml.size(), '\0');
    char* in = xml.data();
    std::size_t inLeft = xml.size();
    char* to = out.data();
    std::size_t toLeft = out.size();
    if (iconv(cd, &in, &inLeft, &to, &toLeft) == static_cast<std::size_t>(-1))
      throw std::runtime_error("the document does not fit windows-1251");
    iconv_close(cd);
    out.resize(out.size() - toLeft);
    std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
    file << out;
    if (!file.flush()) throw std::runtime_error(std::string("cannot write ") + argv[2]);
  } catch (const std::exception& e) {
    std::cerr << "export_plain: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
