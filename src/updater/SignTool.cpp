// kv-sign-update-list: the maker's tool for publishing updates.
//   kv-sign-update-list keygen SECRET_KEY_FILE   new key; prints the UpdatePublicKey line
//   kv-sign-update-list hash FILE...              SHA-256 for the list's UpdateSHA256 section
//   kv-sign-update-list sign SECRET_KEY_FILE LIST writes LIST.sig next to the list
//   kv-sign-update-list verify PUBLIC_KEY_HEX LIST checks LIST against LIST.sig
#include "ListSignature.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>

namespace {

// Exit code 2 marks a wrong call, apart from the 1 that main returns when the work itself fails.
int usage()
{
    std::fprintf(stderr,
                 "usage: kv-sign-update-list keygen SECRET_KEY_FILE\n"
                 "       kv-sign-update-list hash FILE...\n"
                 "       kv-sign-update-list sign SECRET_KEY_FILE LIST_FILE\n"
                 "       kv-sign-update-list verify PUBLIC_KEY_HEX LIST_FILE\n");
    return 2;
}

// Reports the reason on stderr itself, so callers just return; `out` is left untouched on failure.
bool readFile(const QString& path, QByteArray* out)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s: %s\n", qPrintable(path), qPrintable(f.errorString()));
        return false;
    }
    *out = f.readAll();
    return true;
}

// The data goes to a temporary file that commit renames into place, so a failure leaves an
// existing file as it was.
bool writeFile(const QString& path, const QByteArray& data, QFileDevice::Permissions perms)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path), qPrintable(f.errorString()));
        return false;
    }
    // Set while the temporary file is still empty, so the contents are written under these
    // permissions and the renamed file carries them.
    f.setPermissions(perms);
    f.write(data);
    if (!f.commit()) {
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path), qPrintable(f.errorString()));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The first argument is the program's own name; without it a[0] is the command and the
    // operands start at a[1].
    const QStringList a = app.arguments().mid(1);
    if (a.isEmpty())
        return usage();
    const QString cmd = a[0];

    // Each command also tests its number of operands, so a known command with the wrong number
    // falls through to the usage text at the end.
    if (cmd == QLatin1String("keygen") && a.size() == 2) {
        // Overwriting would lose the old secret key, and installations that hold its public half
        // could not verify lists signed with the new one.
        if (QFileInfo::exists(a[1])) {
            std::fprintf(stderr, "%s exists; not overwriting a key\n", qPrintable(a[1]));
            return 1;
        }
        // An empty key means that libsodium did not start. The secret is saved before the public
        // line is printed, so a printed key has its secret on disk.
        const kvu::KeyPair kp = kvu::generateSigningKey();
        if (kp.secretKeyHex.isEmpty()
            || !writeFile(a[1], kp.secretKeyHex + '\n', QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            return 1;
        std::printf("UpdatePublicKey=%s\n", kp.publicKeyHex.constData());
        return 0;
    }
    if (cmd == QLatin1String("hash") && a.size() >= 2) {
        // One unreadable file does not stop the rest: they are still hashed, and rc carries the
        // failure to the exit code.
        int rc = 0;
        for (const QString& file : a.mid(1)) {
            const QString h = kvu::fileSha256(file);
            if (h.isEmpty()) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(file));
                rc = 1;
                continue;
            }
            std::printf("%s  %s\n", qPrintable(h), qPrintable(file));
        }
        return rc;
    }
    if (cmd == QLatin1String("sign") && a.size() == 3) {
        QByteArray key, list;
        if (!readFile(a[1], &key) || !readFile(a[2], &list))
            return 1;
        // keygen ends the key file with a newline, hence the trim. The list is signed byte for
        // byte, so even a changed line end afterwards makes verification fail.
        const QByteArray sig = kvu::signDetached(list, key.trimmed());
        if (sig.isEmpty()) {
            std::fprintf(stderr, "%s is not a signing key\n", qPrintable(a[1]));
            return 1;
        }
        return writeFile(a[2] + QStringLiteral(".sig"), sig + '\n',
                         QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                             | QFileDevice::ReadOther)
            ? 0
            : 1;
    }
    if (cmd == QLatin1String("verify") && a.size() == 3) {
        QByteArray list, sig;
        if (!readFile(a[2], &list) || !readFile(a[2] + QStringLiteral(".sig"), &sig))
            return 1;
        // The signature still has its final newline here; verifyDetached trims it while decoding.
        // Each outcome is printed, but Valid alone gives exit code 0.
        const kvu::SignatureCheck c = kvu::verifyDetached(list, sig, a[1].toLatin1());
        std::printf("%s\n", qPrintable(kvu::describe(c)));
        return c == kvu::SignatureCheck::Valid ? 0 : 1;
    }
    return usage();
}
