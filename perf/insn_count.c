/* SPDX-License-Identifier: MIT */
/* QEMU TCG plugin: counts guest instructions executed, and reports the running count at each
 * marker the guest program sets.
 *
 * A marker is the system call close(fd) with fd = 0x7EAD0000 + id (an invalid descriptor, so
 * the call itself does nothing); the plugin writes "id count" on a line of its output. The
 * count leaves out instructions of the guest functions named "main" or starting with "drv_"
 * (the driver's own loops and marker calls), so that a count between two markers covers what
 * the measured calls execute: the PLT entry, the function, and everything it calls.
 *
 *   qemu-arm -plugin ./libinsn_count.so,out=FILE ./driver
 */
#include <qemu-plugin.h>

#include <stdio.h>
#include <string.h>

QEMU_PLUGIN_EXPORT int qemu_plugin_version = QEMU_PLUGIN_VERSION;

#define MARK_BASE 0x7EAD0000u
#define GUEST_NR_CLOSE 6 /* ARM EABI */

static uint64_t executed;
static FILE *out;

static int excluded(const char *sym)
{
    return sym && (strcmp(sym, "main") == 0 || strncmp(sym, "drv_", 4) == 0);
}

static void tb_trans(qemu_plugin_id_t id, struct qemu_plugin_tb *tb)
{
    (void)id;
    size_t n = qemu_plugin_tb_n_insns(tb), counted = 0;
    for (size_t i = 0; i < n; ++i)
        if (!excluded(qemu_plugin_insn_symbol(qemu_plugin_tb_get_insn(tb, i))))
            ++counted;
    /* A block runs to its end (it ends at the first branch), so one addition per block. */
    if (counted)
        qemu_plugin_register_vcpu_tb_exec_inline(tb, QEMU_PLUGIN_INLINE_ADD_U64, &executed,
                                                 counted);
}

static void syscall_cb(qemu_plugin_id_t id, unsigned int vcpu, int64_t num, uint64_t a1,
                       uint64_t a2, uint64_t a3, uint64_t a4, uint64_t a5, uint64_t a6,
                       uint64_t a7, uint64_t a8)
{
    (void)id, (void)vcpu, (void)a2, (void)a3, (void)a4, (void)a5, (void)a6, (void)a7, (void)a8;
    const uint32_t fd = (uint32_t)a1;
    if (num == GUEST_NR_CLOSE && (fd & 0xFFFF0000u) == MARK_BASE) {
        fprintf(out, "%u %llu\n", fd & 0xFFFFu, (unsigned long long)executed);
        fflush(out);
    }
}

static void at_exit(qemu_plugin_id_t id, void *p)
{
    (void)id, (void)p;
    if (out != stderr)
        fclose(out);
}

QEMU_PLUGIN_EXPORT int qemu_plugin_install(qemu_plugin_id_t id, const qemu_info_t *info,
                                           int argc, char **argv)
{
    (void)info;
    out = stderr;
    for (int i = 0; i < argc; ++i)
        if (strncmp(argv[i], "out=", 4) == 0 && !(out = fopen(argv[i] + 4, "w"))) {
            perror(argv[i] + 4);
            return -1;
        }
    qemu_plugin_register_vcpu_tb_trans_cb(id, tb_trans);
    qemu_plugin_register_vcpu_syscall_cb(id, syscall_cb);
    qemu_plugin_register_atexit_cb(id, at_exit, NULL);
    return 0;
}
