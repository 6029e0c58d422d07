/*
 * Stores the file pointer and direction; the archive never closes the file.
 */
#include "framework/CArchive.h"

CArchive::CArchive(CFile* file, UINT mode) : m_pFile(file), m_nMode(mode) {}
