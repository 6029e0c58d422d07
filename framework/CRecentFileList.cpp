#include "framework/CRecentFileList.h"

#include <optional>
#include <string>
#include <vector>

#include "winapi/kernel/drives.h"
#include "winapi/kernel/profile.h"

namespace {

CString FullPath(LPCSTR lpszPathName) {
  std::string full = ::GetFullDrivePath(lpszPathName ? lpszPathName : "");
  return full.empty() ? CString(lpszPathName) : CString(full);
}

// The path goes to the first place; an equal one already in the list moves
// up instead of being repeated, and when the list is full the last drops out.
void PutFirst(std::vector<CString>& places, const CString& full) {
  if (places.empty()) return;
  std::size_t index = 0;
  for (; index + 1 < places.size(); ++index) {
    if (!places[index].IsEmpty() && FullPath(places[index]).CompareNoCase(full) == 0) break;
  }
  for (; index > 0; --index) places[index] = places[index - 1];
  places[0] = full;
}

void RemovePlace(std::vector<CString>& places, std::size_t index) {
  for (std::size_t i = index; i + 1 < places.size(); ++i) places[i] = places[i + 1];
  places.back().Empty();
}

// The value whole, however long: a path cut to some area would name another
// file, or none, and be written back cut at the end of the run.
CString ReadWhole(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszProfileName) {
  std::string buffer(1024, '\0');
  for (;;) {
    const DWORD length = ::GetPrivateProfileStringA(lpszSection, lpszEntry, "", buffer.data(),
                                                    static_cast<DWORD>(buffer.size()), lpszProfileName);
    // A cut stops short of the area's end by less than one character.
    if (length + 4 < buffer.size()) return CString(buffer.data(), static_cast<int>(length));
    buffer.assign(buffer.size() * 2, '\0');
  }
}

}  // namespace

CRecentFileList::CRecentFileList(UINT nStart, LPCSTR lpszSection, LPCSTR lpszEntryFormat, int nSize,
                                 int nMaxDispLen)
    : m_nStart(nStart),
      m_strSectionName(lpszSection),
      m_strEntryFormat(lpszEntryFormat),
      m_arrNames(static_cast<std::size_t>(nSize > 0 ? nSize : 0)),
      m_nMaxDisplayLength(nMaxDispLen) {}

CRecentFileList::~CRecentFileList() = default;

void CRecentFileList::Add(LPCSTR lpszPathName) {
  if (lpszPathName == nullptr || *lpszPathName == '\0' || m_arrNames.empty()) return;
  CString full = FullPath(lpszPathName);
  PutFirst(m_arrNames, full);
  m_arrChanges.push_back(Change{true, full});
}

void CRecentFileList::Remove(int nIndex) {
  if (nIndex < 0 || nIndex >= GetSize()) return;
  m_arrChanges.push_back(Change{false, m_arrNames[static_cast<std::size_t>(nIndex)]});
  RemovePlace(m_arrNames, static_cast<std::size_t>(nIndex));
}

CString CRecentFileList::EntryName(int nIndex) const {
  // The format's one %d is the place counted from 1.
  std::string format = m_strEntryFormat.str();
  std::size_t pos = format.find("%d");
  if (pos == std::string::npos) return CString(format + std::to_string(nIndex + 1));
  return CString(format.substr(0, pos) + std::to_string(nIndex + 1) + format.substr(pos + 2));
}

void CRecentFileList::ReadList(LPCSTR lpszProfileName) {
  for (int i = 0; i < GetSize(); ++i) {
    m_arrNames[static_cast<std::size_t>(i)] = ReadWhole(m_strSectionName, EntryName(i), lpszProfileName);
  }
  m_arrChanges.clear();
}

void CRecentFileList::WriteList(LPCSTR lpszProfileName) const {
  // A run that opened nothing writes nothing: what it read stays as it is.
  if (m_arrChanges.empty()) return;
  // Another run may have written the list since this one read it: this
  // run's files go to the front of the list as the file holds it now, read
  // and written under one lock, so that neither run loses what it opened.
  ::UpdatePrivateProfileSectionA(
      m_strSectionName,
      [&](const ProfileSectionReader& read) {
        std::vector<std::optional<std::string>> stored;
        std::vector<CString> places;
        for (int i = 0; i < GetSize(); ++i) {
          stored.push_back(read(EntryName(i).str()));
          places.push_back(CString(stored.back().value_or(std::string())));
        }
        for (const Change& change : m_arrChanges) {
          if (change.added) {
            PutFirst(places, change.path);
            continue;
          }
          for (std::size_t i = 0; i < places.size(); ++i) {
            if (!places[i].IsEmpty() && FullPath(places[i]).CompareNoCase(FullPath(change.path)) == 0) {
              RemovePlace(places, i);
              break;
            }
          }
        }
        // From the first place on, stopping before the first empty one: the
        // keys after it stay in the file as they are, and a place that holds
        // what the file holds is not written again.
        std::vector<ProfileEntry> entries;
        for (std::size_t i = 0; i < places.size() && !places[i].IsEmpty(); ++i) {
          if (stored[i] && *stored[i] == places[i].str()) continue;
          entries.push_back(ProfileEntry{EntryName(static_cast<int>(i)).str(), places[i].str()});
        }
        return entries;
      },
      lpszProfileName);
}
