/*
 * Turns an operating-system error number into a Hungarian message for the clerk, and explains a
 * short read either by the current errno or as a file that ended too early.
 */
#include "oserror.h"

#include <cerrno>

namespace dbf {

QString osErrorText(int error) {
    // Related numbers share one text: EACCES with EPERM, EMFILE with ENFILE, EBUSY with ETXTBSY,
    // and ESTALE, ENODEV and ENXIO together.
    switch (error) {
    case ENOENT:
        return QStringLiteral("nincs ilyen állomány vagy könyvtár");
    case EACCES:
    case EPERM:
        return QStringLiteral("nincs hozzá jogosultság");
    case ENOSPC:
        return QStringLiteral("betelt a lemez");
    case EDQUOT:
        return QStringLiteral("elfogyott a felhasználó lemezkvótája");
    case EROFS:
        return QStringLiteral("a lemez csak olvasható");
    case EIO:
        return QStringLiteral("lemezhiba (be- vagy kiviteli hiba)");
    case EEXIST:
        return QStringLiteral("már létezik");
    case EISDIR:
        return QStringLiteral("ez egy könyvtár");
    case ENOTDIR:
        return QStringLiteral("az útvonal egyik tagja nem könyvtár");
    case ENOTEMPTY:
        return QStringLiteral("a könyvtár nem üres");
    case ENAMETOOLONG:
        return QStringLiteral("túl hosszú név");
    case ELOOP:
        return QStringLiteral("túl sok szimbolikus hivatkozás");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("túl sok a megnyitott állomány");
    case ENOMEM:
        return QStringLiteral("nincs elég memória");
    case EFBIG:
        return QStringLiteral("túl nagy állomány");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("az állományt más használja");
    case EAGAIN:
        return QStringLiteral("az erőforrás átmenetileg nem érhető el");
    case EINTR:
        return QStringLiteral("a művelet megszakadt");
    case EXDEV:
        return QStringLiteral("másik lemezre nem nevezhető át");
    case EINVAL:
        return QStringLiteral("érvénytelen paraméter");
    case EBADF:
        return QStringLiteral("az állomány nincs megnyitva");
    case ESTALE:
    case ENODEV:
    case ENXIO:
        return QStringLiteral("az eszköz vagy a hálózati meghajtó nem érhető el");
    case EOVERFLOW:
        return QStringLiteral("az érték túl nagy");
    default:
        break;
    }
    // Any number not listed here gets a generic text that carries the number itself, so the clerk
    // can still report which error it was.
    return QStringLiteral("rendszerhiba (%1. számú)").arg(error);
}

QString readErrorText(ssize_t result) {
    // Only a negative result means the read failed and errno belongs to it. A result of zero or
    // more means the read met the end of the file, whatever errno still holds from earlier.
    if (result < 0)
        return osErrorText(errno);
    return QStringLiteral("az állomány rövidebb a vártnál");
}

} // namespace dbf
