#pragma once
// Entry point of the Vantor library through which the host program shows a
// request: the handbook of the first request header found, the request
// laid over it, coloured and filtered, in the layer view frame.

#include "lib/screens/ShowViewEntry.h"

#ifdef __cplusplus
extern "C" {
#endif

// The request headers of headerAlias (it must be "НСИ.Заявки.Заголовок")
// opened on the rows whose fields equal the values (whereCount pairs, each
// value bound); the handbook of the first one ("АлиасСлоя") loaded by
// "НСИ.Заявки.ЗагрузитьИзмененияСправочника", coloured by
// "НСИ.Заявки.ОпределитьЦветаЗаписей" and filtered by
// "НСИ.Заявки.ФильтрацияЗаписей" (every kind of change shown) in a layer
// view frame named "request", which the callback gets. Each line of lines
// (when given) describes one record of the handbook as shown: its natural
// key, "UpdateStatus" and "ControlResult". Answers the callback's answer;
// -1 with the error's text in error when no header is found or the
// handbook cannot be loaded.
typedef int (*VtShowRequestFn)(void* project, int edition, const char* headerAlias, const char* const* whereFields,
                               const char* const* whereValues, int whereCount, VtViewCallback callback,
                               void (*lines)(const char* line, void* context), void* context, char* error,
                               int errorSize);

// "VtShowRequestComparison", of the same form: the administrator's
// comparison of every request header found (they must concern one handbook
// and one version): the handbook with one row per competing change and one
// row of the combined result, dressed by
// "НСИ.Заявки.Администратор.НастроитьИнтерфейс", in a layer view frame named
// "requests-compare". Each line describes one row as shown: natural key,
// kind, request number, "UpdateStatus" and the accept mark.

#ifdef __cplusplus
}
#endif
