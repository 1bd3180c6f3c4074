#pragma once
// Entry point of the Vantor library through which the host program edits a
// controlled handbook inside a request ("vantor edit ALIAS --request
// ACC,NUM ..."): the request's header (made when absent) opens its editor
// "Редактор" as the document editor does, the edit goes through the
// editor's own checks and locks, and the save writes change records
// instead of the handbook's table.

#ifdef __cplusplus
extern "C" {
#endif

// What the edit does with the records found.
enum VtRequestEditAction {
  vtRequestSet = 0,     // setCount fields on every record found
  vtRequestNew = 1,     // one new record with setCount fields
  vtRequestDelete = 2,  // every record found deleted (a requested deletion)
  vtRequestUndo = 3,    // what the request says about each record taken back
};

// alias: the handbook; account: the request's personal account as text
// (NULL or empty: none); number: the request's number. where (whereCount
// pairs) finds records of the editor as the host's edit finds them; set
// (setCount pairs) gives values as the host's edit reads them. changed gets
// the number of records edited. Answers 0, or 1 with the error's text.
typedef int (*VtRequestEditRecordsFn)(void* project, int edition, const char* alias, const char* account,
                                      long long number, const char* const* whereFields,
                                      const char* const* whereValues, int whereCount, const char* const* setFields,
                                      const char* const* setValues, int setCount, int action, int* changed,
                                      char* error, int errorSize);

// The administrator's acceptance ("vantor edit ALIAS --request ACC,NUM
// --request ... --accept"): the requests (accounts as text, NULL or empty
// for none) are compared as the administrator's screen compares them, every
// change is marked accepted, and the accepted changes go into the handbook,
// each applied record linked to its change record; the handbook is saved.
// applied gets the number of records changed. Answers 0, or 1 with the
// error's text.
typedef int (*VtRequestAcceptFn)(void* project, int edition, const char* alias, const char* const* accounts,
                                 const long long* numbers, int count, int* applied, char* error, int errorSize);

#ifdef __cplusplus
}
#endif
