# Top-level build: CMake underneath.
#   make         build the host programs (build/host) and the DOS programs (build/dos);
#                installs nothing
#   make test    install what is missing, build, run every test; then the host tests
#                again from a sanitizer tree (build/obj-sanitize)
#   make demo    install what is missing, pack a sample into self-extractors and run them
#   make size    code, data, bss, stack and heap figures of the DOS programs
#   make bench   benchmarks (figures only)
#   make fuzz    fuzz the decoder, the header reader, the built-in command line,
#                list files, the CRC-32 and the envelope digest, each for a bounded time
#   make install build what it installs (not the tests), then install kovpack, the
#                stubs, the manual page and the documents under PREFIX (default
#                /usr/local), below DESTDIR if given
#   make package build what it installs, then write build/package/kovpack_VERSION_ARCH.deb
# JOBS=N sets the build's parallel jobs (default: one per processor).

MAKEFLAGS += --no-print-directory
BUILD_DIR := build/obj-host
JOBS ?= $(shell nproc)

.PHONY: all build host dos test test-sanitized demo size bench fuzz installed-files install package clean deps

all: build

deps:
	@tools/setup/install-dependencies

# The host build drives the real-mode build (src/dos/dos16/dos_programs.cmake).
# CMake's progress lines (standard output) are dropped; its errors, warnings and the
# notices of what is missing and therefore not built (standard error) show.
build:
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DKOV_OUTPUT_ROOT=$(CURDIR)/build > /dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS)
host: build
dos: build

# --- installing (cmake/install.cmake has the layout) ---
# Installing and packaging build what they install, not the tests.
PREFIX ?= /usr/local
installed-files:
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DKOV_OUTPUT_ROOT=$(CURDIR)/build > /dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target installed_files
install: installed-files
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR) --prefix "$(PREFIX)"

PACKAGE_DIR := build/package
package: installed-files
	@rm -f $(PACKAGE_DIR)/*.deb
	@cpack --config $(BUILD_DIR)/CPackConfig.cmake -B $(CURDIR)/$(PACKAGE_DIR) > /dev/null
	@for deb in $(PACKAGE_DIR)/*.deb; do echo "$$deb:"; dpkg-deb -c "$$deb"; done

size: build
	@tools/dos/size-report $(BUILD_DIR)

# --- tests ---
test: deps
	@$(MAKE) --no-print-directory build
	@ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory test-sanitized

# The host tests again from a Debug tree under ASan and UBSan (no DOS programs there).
SANITIZE_DIR := build/obj-sanitize
test-sanitized:
	@cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1" -DKOV_SANITIZE=ON -DKOV_BUILD_DOS=OFF > /dev/null
	@cmake --build $(SANITIZE_DIR) -j $(JOBS)
	@ASAN_OPTIONS=detect_stack_use_after_return=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(SANITIZE_DIR) --output-on-failure -j $(JOBS)

demo: deps
	@$(MAKE) --no-print-directory build
	@tools/demo/run-demo

# --- benchmarks and fuzzing: build trees of their own, programs kept inside them ---
BENCH_DIR := build/obj-bench
BENCH_RESULTS := build/bench/results.tsv
bench:
	@tools/setup/install-dependencies bench
	@cmake -S . -B $(BENCH_DIR) -DCMAKE_BUILD_TYPE=Release -DKOV_BENCH=ON -DBUILD_TESTING=OFF > /dev/null
	@cmake --build $(BENCH_DIR) -j $(JOBS) --target kovbench kovpack dos_programs
	@mkdir -p $(dir $(BENCH_RESULTS))
	@$(BENCH_DIR)/bench/kovbench $(BENCH_DIR)/host/kovpack $(BENCH_DIR)/work $(BENCH_RESULTS) $(BENCH_DIR)/dos
	@echo
	@bench/dos-timing $(BENCH_DIR)/host/kovpack $(BENCH_DIR)/dos/KOVSFXV.EXE $(BENCH_DIR)/dos-timing $(BENCH_RESULTS)
	@echo
	@bench/create-memory $(BENCH_DIR)/host/kovpack $(BENCH_DIR)/create-memory $(BENCH_RESULTS)
	@echo
	@echo "Figures: $(BENCH_RESULTS)"

FUZZ_DIR := build/obj-fuzz
FUZZ_SECONDS ?= 600
# The targets, each with its longest input, run one after the other.
FUZZ_TARGETS := decoder header command_line list_file crc32 envelope_digest
FUZZ_MAX_LEN_decoder := 70000
FUZZ_MAX_LEN_header := 8192
FUZZ_MAX_LEN_command_line := 2100
FUZZ_MAX_LEN_list_file := 16384
FUZZ_MAX_LEN_crc32 := 20000
FUZZ_MAX_LEN_envelope_digest := 9000
fuzz:
	@tools/setup/install-dependencies fuzz
	@cmake -S . -B $(FUZZ_DIR) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOV_FUZZ=ON -DBUILD_TESTING=OFF -DKOV_BUILD_DOS=OFF > /dev/null
	@cmake --build $(FUZZ_DIR) -j $(JOBS) --target $(addprefix fuzz_,$(FUZZ_TARGETS)) fuzz_seeds
	@mkdir -p $(addprefix $(FUZZ_DIR)/corpus/,$(FUZZ_TARGETS))
	@$(FUZZ_DIR)/fuzz/fuzz_seeds $(FUZZ_DIR)/corpus/decoder $(FUZZ_DIR)/corpus/header $(FUZZ_DIR)/corpus/command_line $(FUZZ_DIR)/corpus/list_file
	@$(foreach t,$(FUZZ_TARGETS),$(FUZZ_DIR)/fuzz/fuzz_$(t) -max_total_time=$(FUZZ_SECONDS) -max_len=$(FUZZ_MAX_LEN_$(t)) -artifact_prefix=$(FUZZ_DIR)/ $(FUZZ_DIR)/corpus/$(t) && ) true

clean:
	rm -rf build
