# Wraps the commands a newcomer needs. `make run` and `make test` install what is missing first.
JOBS ?= $(shell nproc)
RELEASE := build/release
TEST := build/test
FUZZ := build/fuzz
FUZZ_SECONDS ?= 60

PREFIX ?= /usr/local

.PHONY: deps build run test fuzz install clean

deps:
	@bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLMONT_TESTS=OFF
	cmake --build $(RELEASE) -j $(JOBS)

# The window, started in examples/ so that it reads the bundled sysunits.dat and path.dat.
run: build
	cd examples && ../$(RELEASE)/app/quillmont

test: deps
	cmake -S . -B $(TEST) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUILLMONT_SANITIZE=ON
	cmake --build $(TEST) -j $(JOBS)
	cd $(TEST) && ctest --output-on-failure -j $(JOBS)

# Both programs, the man page of quillmont-scan, the desktop entry with its icon and the file
# associations, under PREFIX (default /usr/local): `sudo make install`, `make install PREFIX=~/.local`.
install: build
	cmake --install $(RELEASE) --prefix $(PREFIX)
	-command -v update-mime-database >/dev/null && update-mime-database $(PREFIX)/share/mime
	-command -v update-desktop-database >/dev/null && update-desktop-database $(PREFIX)/share/applications
	-command -v gtk-update-icon-cache >/dev/null && gtk-update-icon-cache -q -t $(PREFIX)/share/icons/hicolor

# The libFuzzer targets (clang, AddressSanitizer, UBSan), each run for FUZZ_SECONDS seconds.
fuzz: deps
	cmake -S . -B $(FUZZ) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
		-DQUILLMONT_FUZZ=ON -DQUILLMONT_GUI=OFF -DQUILLMONT_TESTS=OFF -DQUILLMONT_BENCH=OFF
	cmake --build $(FUZZ) -j $(JOBS) --target fuzzers
	fuzz/run-fuzzers.sh $(FUZZ) $(FUZZ_SECONDS)

clean:
	rm -rf build
