# Sourced by the generator's drivers after benchsetup.sh: the database $DB with the parent
# table l (keys 1-1000) and the empty table b whose rules bench/datagen_model.h describes.
sql -e "CREATE DATABASE $DB CHARACTER SET utf8mb4"
sql "$DB" -e "
CREATE TABLE l (v INT PRIMARY KEY);
INSERT INTO l SELECT seq FROM seq_1_to_1000;
CREATE TABLE b (id INT PRIMARY KEY, qty INT, price DECIMAL(12,2), small SMALLINT, code VARCHAR(20),
  name VARCHAR(60), kana VARCHAR(20), made DATETIME(3), state VARCHAR(10), ref INT) ENGINE=InnoDB;"
export VLM_BENCH_DB=$DB
